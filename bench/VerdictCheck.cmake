# cmake -DTABLE=uidata_bench_table -DRESULTS=smoke.json -DOUT=DIR -P VerdictCheck.cmake
#
# Checks the table tool's verdicts on two runs made from one run's results,
# with the times of three goals' contenders set so that each verdict differs:
# - routing per request, N = 1: ours 1.08 and 1.12 of the floor, the control
#   1.03 and 0.97: one run beyond the goal of 1.1, but within the goal times
#   the band (1.1 x 1.031): "ok";
# - CallScriptFunction: ours 1.20 of the floor in both, the control 1.15:
#   missed, with a band wider than 1.10: "too noisy to judge";
# - CUIData SetData: ours 1.20 of the floor in both, the control 1.01:
#   "MISSED".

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

set(run_a "${original}")
set_times(run_a route/20/1/floor-model-keys=100 route/20/1/ours=108 route/20/1/control=103
  call/100-lines/floor-json=100 call/100-lines/ours=120 call/100-lines/control=115
  uidata/SetData/floor-shared=100 uidata/SetData/ours=120 uidata/SetData/control=101)
set(run_b "${original}")
set_times(run_b route/20/1/floor-model-keys=100 route/20/1/ours=112 route/20/1/control=97
  call/100-lines/floor-json=100 call/100-lines/ours=120 call/100-lines/control=100
  uidata/SetData/floor-shared=100 uidata/SetData/ours=120 uidata/SetData/control=100)
file(WRITE "${OUT}/run-a.json" "${run_a}")
file(WRITE "${OUT}/run-b.json" "${run_b}")

execute_process(COMMAND "${TABLE}" "${OUT}/run-a.json" "${OUT}/run-b.json"
  OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the table tool failed (${status})")
endif()

foreach(expected
    "routing per request, N = 1, / data model \\+ key reads \\| 1\\.10 \\(1\\.08-1\\.12\\) \\| ≤ 1\\.1 \\| 1\\.03 \\| ok \\|"
    "CallScriptFunction / [^|]*\\| 1\\.20 \\(1\\.20-1\\.20\\) \\| ≤ 1\\.05 \\| 1\\.15 \\| too noisy to judge \\|"
    "CUIData SetData / shared map \\| 1\\.20 \\(1\\.20-1\\.20\\) \\| ≤ 1\\.1 \\| 1\\.01 \\| MISSED \\|")
  if(NOT table MATCHES "${expected}")
    message(FATAL_ERROR "no line matches ${expected} in:\n${table}")
  endif()
endforeach()
