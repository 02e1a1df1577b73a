# cmake -DDLL=... -DDEF=... -DLIB=... -DOBJDUMP=... -DDLLTOOL=... [-DONLY=a,b,...] [-DOLD_NAMES=ON]
#       -P MsvcImportLibrary.cmake
#
# An import library for a DLL, made from the DLL's own export table (the
# forwarded exports too): a module definition file of its names, then
# llvm-dlltool. The runtime's __stdcall exports need their argument size in
# the .def (the name the compiler refers to ends in @size; -k leaves it out of
# the imported name); for those this build calls, STDCALL lists them.
#   ONLY       the exports to take, when not all of them
#   OLD_NAMES  instead of the exports, the old names of the C runtime: for
#              each "_name" whose "name" the DLL does not export, "name"
#              imports "_name", as Visual C++'s oldnames.lib has it
cmake_minimum_required(VERSION 3.20)
set(STDCALL "_CxxThrowException@8")

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the export table of ${DLL}")
endif()
get_filename_component(name "${DLL}" NAME)
# After "Ordinal RVA Name" each line is an ordinal, the address unless the
# export is forwarded, and the name; an empty line ends the table.
string(REGEX MATCH "Export Table:.*\n +Ordinal +RVA +Name\n(([ \t]+[0-9]+[^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
set(exports "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t]+[0-9]+[ \t]+(0x[0-9a-fA-F]+[ \t]+)?([^ \t]+).*" "\\2" export "${line}")
  list(APPEND exports "${export}")
endforeach()
if(DEFINED ONLY)
  string(REPLACE "," "|" only "${ONLY}")
  list(FILTER exports INCLUDE REGEX "^(${only})$")
endif()

set(definition "LIBRARY ${name}\nEXPORTS\n")
set(count 0)
foreach(export IN LISTS exports)
  if(OLD_NAMES)
    if(NOT export MATCHES "^_([a-z][a-z0-9_]*)$")
      continue()
    endif()
    set(old_name "${CMAKE_MATCH_1}")
    if(old_name IN_LIST exports)
      continue()
    endif()
    set(export "${old_name} == ${export}")
  endif()
  foreach(decorated IN LISTS STDCALL)
    string(REGEX REPLACE "@[0-9]+$" "" plain "${decorated}")
    if(export STREQUAL plain)
      set(export "${decorated}")
    endif()
  endforeach()
  string(APPEND definition "${export}\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${DLL} has no exports to import")
endif()
file(WRITE "${DEF}" "${definition}")
execute_process(COMMAND "${DLLTOOL}" -m i386 -k -d "${DEF}" -l "${LIB}" -D "${name}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "llvm-dlltool failed for ${DEF}")
endif()
