# cmake -DCOMMANDS=compile_commands.json -DSOURCE_DIR=DIR -DCHECK=CheckLayerIncludes.cmake
#       -DWORK=DIR -P LayerIncludes.cmake
#
# Compiles one-line files, each with one include, with the compile command of
# a layer's own source from COMMANDS (the build's, in WORK instead of the
# build tree), and checks that the includes a layer may not make are not
# found while those of a layer it links compile. Then runs the build's check
# of a layer's includes on a folder that climbs out with "..".

# LAYER|INCLUDE|OUTCOME: compiles, or not found.
set(cases
  "pluginbase|platform/Compiler.h|compiles"           # a lower layer it links
  "config|platform/Platform.h|compiles"
  "script|script/ScriptBridge.h|compiles"             # its own
  "script|config/PluginConfig.h|not found"            # a layer above
  "platform|diagnostics/Diagnostics.h|not found"
  "diagnostics|script/ScriptBridge.h|not found"       # one beside it
  "pluginbase|script/ScriptBridge.h|not found"        # a lower layer it does not link (config does)
  "config|plugin/UidataPluginMgr.h|not found"         # the module
  "script|tools/uidata-host/HostWiring.h|not found"   # no source root on the path
)

file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# The command and directory that compile a source of `layer`, into `command`
# and `directory`, with `source` in place of that source and `object` in
# place of its object.
function(layer_command layer source object)
  foreach(index RANGE ${last})
    string(JSON file GET "${commands}" ${index} file)
    if(file MATCHES "^${SOURCE_DIR}/${layer}/[^/]+\\.cpp$")
      string(JSON command GET "${commands}" ${index} command)
      string(JSON directory GET "${commands}" ${index} directory)
      # Its object: -o FILE (GCC, clang) or /FoFILE (clang-cl).
      if(NOT command MATCHES " (-o |[/-]Fo)([^ ]+)")
        message(FATAL_ERROR "No object in the compile command of ${file}: ${command}")
      endif()
      string(REPLACE "${CMAKE_MATCH_2}" "${object}" command "${command}")
      string(REPLACE "${file}" "${source}" command "${command}")
      set(command "${command}" PARENT_SCOPE)
      set(directory "${directory}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No compile command of the layer ${layer} in ${COMMANDS}")
endfunction()

set(faults "")
set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 layer)
  list(GET case 1 include)
  list(GET case 2 expected)
  math(EXPR number "${number} + 1")
  set(source "${WORK}/probe${number}.cpp")
  file(WRITE "${source}" "#include \"${include}\"\n")
  layer_command(${layer} "${source}" "${WORK}/probe${number}.o")
  execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${directory}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    set(outcome compiles)
  elseif(output MATCHES "No such file|not found|cannot open" AND output MATCHES "${include}")
    set(outcome "not found")
  else()
    set(outcome "failed otherwise:\n${output}")
  endif()
  if(NOT outcome STREQUAL expected)
    string(APPEND faults "\n  ${layer} including ${include}: expected '${expected}', ${outcome}")
  endif()
endforeach()

# The build's check: a folder whose source climbs out of it.
set(climbing "${WORK}/climbing")
file(WRITE "${climbing}/Probe.cpp" "#include \"script/ScriptBridge.h\"\n  #  include \"../config/PluginConfig.h\"\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DFOLDER=${climbing} -P "${CHECK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0 OR NOT output MATCHES "Probe.cpp: #  include \"\\.\\./config/PluginConfig.h\"")
  string(APPEND faults "\n  the include check let \"../config/PluginConfig.h\" pass (status ${status}):\n${output}")
elseif(output MATCHES "ScriptBridge")
  string(APPEND faults "\n  the include check refused \"script/ScriptBridge.h\":\n${output}")
endif()

if(faults)
  message(FATAL_ERROR "Layer includes:${faults}")
endif()
list(LENGTH cases compiled)
message(STATUS "${compiled} includes compiled with the layers' commands as expected; the include check refuses \"..\"")
