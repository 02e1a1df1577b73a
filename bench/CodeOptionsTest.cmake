# cmake -DCHECK=CheckCodeOptions.cmake -DOUT=DIR -P CodeOptionsTest.cmake
#
# The options check on made-up compile commands: one source compiled as the
# reference is passes (its definitions and include folders differ), one
# without -fno-plt and one with -O2 for -O3 fail, each named with its option.

cmake_minimum_required(VERSION 3.20)

set(reference "/src/pluginbase/PluginBase.cpp")
# commands(OUT ENTRY...): a compile_commands.json of "FILE|OPTIONS" entries.
function(commands out)
  set(json "[]")
  set(index 0)
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file)
    list(GET parts 1 options)
    set(command "/usr/bin/c++ -DNAME=1 -I/src/${index} ${options} -o out${index}.o -c ${file}")
    string(JSON json SET "${json}" ${index} "{\"directory\":\"/b\",\"command\":\"${command}\",\"file\":\"${file}\"}")
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${json}" PARENT_SCOPE)
endfunction()

set(product "-O3 -DNDEBUG -fPIC -fvisibility=hidden -fno-plt -std=c++17")
set(cases
  "same|/src/bench/Same.cpp|${product} -fno-ipa-icf|"
  "plt|/src/bench/Plt.cpp|-O3 -DNDEBUG -fPIC -fvisibility=hidden -std=c++17|/src/bench/Plt.cpp lacks -fno-plt"
  "optimisation|/src/bench/O2.cpp|-O2 -DNDEBUG -fPIC -fvisibility=hidden -fno-plt -std=c++17|/src/bench/O2.cpp has -O2")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 options)
  list(LENGTH parts length)
  set(expected "")
  if(length GREATER 3)
    list(GET parts 3 expected)
  endif()
  commands(json "${reference}|${product}" "${file}|${options}")
  file(WRITE "${OUT}/commands-${name}.json" "${json}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMANDS=${OUT}/commands-${name}.json -DREFERENCE=${reference}
    -DALLOWED=-fno-ipa-icf -P ${CHECK} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(expected STREQUAL "" AND NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: the check failed on commands that match:\n${errors}")
  elseif(NOT expected STREQUAL "" AND (status EQUAL 0 OR NOT errors MATCHES "${expected}"))
    message(FATAL_ERROR "${name}: the check did not fail with \"${expected}\" (${status}):\n${errors}")
  endif()
endforeach()
