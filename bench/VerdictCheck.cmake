# cmake -DTABLE=uidata_bench_table -DRESULTS=smoke.json -DOUT=DIR -P VerdictCheck.cmake
#
# Checks the table tool's verdicts on runs made from one run's results, with
# the times of a few goals' contenders chosen so that each verdict shows
# (goal: ours / floor, A/A: the floor's copy / floor, over three runs):
# - routing per request, N = 1, <= 1: ours 2.00 in every run, the A/A 1.00,
#   1.00 and 1.12: far beyond the goal times the band (1.12), "MISSED";
# - CallScriptFunction, <= 1: ours 1.004 in every run, the A/A 1.00: beyond
#   the goal by less than rounding to two decimals hides, "MISSED";
# - ScriptValueToJson on the object / cjson, <= 0.5: 0.504, the same;
# - CUIData SetData, <= 1: ours 0.98, within the goal, but the A/A 1.03, 1.035
#   and 1.04, biased beyond its spread (0.005): "too noisy to judge";
# - CUIData GetDataString, <= 1: ours 0.95, the A/A 0.99, 1.00 and 1.01: "ok".
# A fourth run, of another target under Wine and without ours for SetData,
# gives that target a column of its own, SetData "not measured" there, and
# the note on Wine's figures.

cmake_minimum_required(VERSION 3.20)

file(READ "${RESULTS}" original)

# set_times(JSON_VARIABLE NAME=NANOSECONDS...): sets the CPU time of each
# named benchmark in the results held by JSON_VARIABLE.
function(set_times json_variable)
  set(json "${${json_variable}}")
  string(JSON count LENGTH "${json}" benchmarks)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${json}" benchmarks ${index} run_name)
    foreach(assignment ${ARGN})
      string(REPLACE "=" ";" pair "${assignment}")
      list(GET pair 0 wanted)
      list(GET pair 1 nanoseconds)
      if(name STREQUAL wanted)
        string(JSON json SET "${json}" benchmarks ${index} cpu_time "${nanoseconds}")
        string(JSON json SET "${json}" benchmarks ${index} time_unit "\"ns\"")
      endif()
    endforeach()
  endforeach()
  set(${json_variable} "${json}" PARENT_SCOPE)
endfunction()

# set_error(JSON_VARIABLE NAME): marks the named benchmark as failed, which
# leaves it out of the results as a contender missing on a target is.
function(set_error json_variable wanted)
  set(json "${${json_variable}}")
  string(JSON count LENGTH "${json}" benchmarks)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${json}" benchmarks ${index} run_name)
    if(name STREQUAL wanted)
      string(JSON json SET "${json}" benchmarks ${index} error_occurred true)
    endif()
  endforeach()
  set(${json_variable} "${json}" PARENT_SCOPE)
endfunction()

set(floors route/20/1/floor-model-keys=100 call/100-lines/floor-json=100 tojson/object/peer-cjson=100
  uidata/SetData/floor-shared=100 uidata/GetDataString/floor-shared=100)
set(ours route/20/1/ours=200 call/100-lines/ours=100.4 tojson/object/ours=50.4 uidata/SetData/ours=98
  uidata/GetDataString/ours=95)
set(copies_1 route/20/1/floor-model-keys-copy=100 call/100-lines/floor-json-copy=100
  tojson/object/peer-cjson-copy=100 uidata/SetData/floor-shared-copy=103 uidata/GetDataString/floor-shared-copy=99)
set(copies_2 route/20/1/floor-model-keys-copy=100 call/100-lines/floor-json-copy=100
  tojson/object/peer-cjson-copy=100 uidata/SetData/floor-shared-copy=103.5 uidata/GetDataString/floor-shared-copy=100)
set(copies_3 route/20/1/floor-model-keys-copy=112 call/100-lines/floor-json-copy=100
  tojson/object/peer-cjson-copy=100 uidata/SetData/floor-shared-copy=104 uidata/GetDataString/floor-shared-copy=101)
set(files "")
foreach(run 1 2 3)
  set(json "${original}")
  set_times(json ${floors} ${ours} ${copies_${run}})
  file(WRITE "${OUT}/run-${run}.json" "${json}")
  list(APPEND files "${OUT}/run-${run}.json")
endforeach()
set(json "${original}")
string(JSON json SET "${json}" context target "\"Windows x86, MinGW C++ ABI, under Wine\"")
set_error(json uidata/SetData/ours)
file(WRITE "${OUT}/run-wine.json" "${json}")
list(APPEND files "${OUT}/run-wine.json")

execute_process(COMMAND "${TABLE}" ${files} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the table tool failed (${status})")
endif()

set(linux "\\| ≤ 1 \\| ")
foreach(expected
    "\\| routing per request, N = 1, / data model \\+ key reads ${linux}2\\.000 \\(2\\.000-2\\.000\\); A/A 1\\.000 ± 0\\.060, band 1\\.120: MISSED \\|"
    "\\| CallScriptFunction / [^|]*${linux}1\\.004 [^|]*: MISSED \\|"
    "\\| ScriptValueToJson, object, / cjson[^|]*\\| ≤ 0\\.5 \\| 0\\.504 [^|]*: MISSED \\|"
    "\\| CUIData SetData / shared map ${linux}0\\.980 [^|]*A/A 1\\.035 ± 0\\.005, band 1\\.040: too noisy to judge \\| not measured \\|"
    "\\| CUIData GetDataString / shared map ${linux}0\\.950 [^|]*A/A 1\\.000 ± 0\\.010, band 1\\.010: ok \\|"
    "\\| goal \\| goal \\| Linux x86-64 \\| Windows x86, MinGW C\\+\\+ ABI, under Wine \\|"
    "The figures of the targets under Wine are Wine's")
  if(NOT table MATCHES "${expected}")
    message(FATAL_ERROR "no line matches ${expected} in:\n${table}")
  endif()
endforeach()
