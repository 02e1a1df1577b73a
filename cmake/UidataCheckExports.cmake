# Checks that a plug-in module exports its entry point and nothing else:
# `createsubplugin` (a sub-plugin module), `create` (a child plug-in module or
# the uidata_plugin module), or both. uidata_add_module runs it after every
# link; without CMake, run it on the module yourself:
#
#   cmake -DMODULE=my_subplugin.so -P UidataCheckExports.cmake
#
#   MODULE    the module file (.dll: a Windows module, else ELF)
#   EXPECTED  optional: the exact list of exports it must have
#   NM, OBJDUMP  optional: the tools to read the exports with; found when not given
#   REMOVE_ON_FAILURE  deletes a module that fails, so that the next build
#             links it again instead of taking it for up to date

if(NOT MODULE)
  message(FATAL_ERROR "usage: cmake -DMODULE=FILE [-DEXPECTED=NAME...] -P UidataCheckExports.cmake")
endif()
get_filename_component(_name "${MODULE}" NAME)

# The exported names of MODULE into `out`, from the PE export table that
# objdump -p prints (GNU's or LLVM's layout) or the defined dynamic symbols
# that nm -D lists.
function(_uidata_module_exports out)
  if(MODULE MATCHES "\\.[dD][lL][lL]$")
    if(NOT OBJDUMP)
      find_program(OBJDUMP NAMES objdump i686-w64-mingw32-objdump llvm-objdump)
    endif()
    execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
    set(entries "")
    # Rewritten line by line into a list: an element with an unmatched
    # bracket would stop CMake's list from splitting at the semicolons.
    if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)")
      string(REGEX REPLACE "[ \t]+\\[[ 0-9]+\\][ \t]+([^ \t\n]+)[^\n]*\n" "\\1;" entries "${CMAKE_MATCH_1}")
      string(REGEX REPLACE ";$" "" entries "${entries}")
    elseif(dump MATCHES "Export Table:\n(.*)")
      string(REGEX MATCHALL "\n +[0-9]+ +0x[0-9a-fA-F]+ +[^ \t\n]+" entries "${CMAKE_MATCH_1}")
      list(TRANSFORM entries REPLACE "^\n +[0-9]+ +0x[0-9a-fA-F]+ +" "")
    endif()
  else()
    if(NOT NM)
      find_program(NM NAMES nm llvm-nm)
    endif()
    execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
    string(REGEX MATCHALL "[^\n]+" lines "${dump}")
    set(entries "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" entry "${line}")
      list(APPEND entries "${entry}")
    endforeach()
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${_name}: cannot read its exports (${OBJDUMP}${NM}: ${status})")
  endif()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

_uidata_module_exports(exports)
set(_problem "")
if(DEFINED EXPECTED)
  if(NOT exports STREQUAL EXPECTED)
    set(_problem "expected [${EXPECTED}]")
  endif()
else()
  set(_entry_points ${exports})
  list(FILTER _entry_points INCLUDE REGEX "^(create|createsubplugin)$")
  set(_others ${exports})
  list(FILTER _others EXCLUDE REGEX "^(create|createsubplugin)$")
  if(NOT _entry_points)
    set(_problem "no entry point is exported")
  elseif(_others)
    set(_problem "more than the entry point is exported")
  endif()
endif()

if(_problem)
  list(LENGTH exports _count)
  list(SUBLIST exports 0 5 _shown)
  list(JOIN _shown ", " _shown)
  if(_count GREATER 5)
    math(EXPR _more "${_count} - 5")
    string(APPEND _shown ", and ${_more} more")
  endif()
  if(REMOVE_ON_FAILURE)
    file(REMOVE "${MODULE}")
  endif()
  message(FATAL_ERROR "${_name} exports [${_shown}]: ${_problem}. A plug-in module exports its entry point "
    "only, createsubplugin (a sub-plugin) or create (a child plug-in): declare it with UIDATA_EXPORT "
    "(#include \"uidata_plugin/PluginTypes.h\"), e.g.\n"
    "  UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char* name, CreateCallbackFunc, PluginDataFunc* handler)\n"
    "Without it the function is not exported (Linux), or every function of the module is (Windows).")
endif()
