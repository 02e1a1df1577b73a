# cmake -DDLL=... -DDEF=... -DLIB=... -DOBJDUMP=... -DDLLTOOL=... -P MsvcImportLibrary.cmake
#
# An import library for a DLL, made from the DLL's own export table (the
# forwarded exports too): a module definition file of its names, then
# llvm-dlltool. The runtime's __stdcall exports need their argument size in
# the .def (the name the compiler refers to ends in @size; -k leaves it out of
# the imported name); for those this build calls, STDCALL lists them.
set(STDCALL "_CxxThrowException@8")

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the export table of ${DLL}")
endif()
get_filename_component(name "${DLL}" NAME)
set(definition "LIBRARY ${name}\nEXPORTS\n")
# After "Ordinal RVA Name" each line is an ordinal, the address unless the
# export is forwarded, and the name; an empty line ends the table.
string(REGEX MATCH "Export Table:.*\n +Ordinal +RVA +Name\n(([ \t]+[0-9]+[^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t]+[0-9]+[ \t]+(0x[0-9a-fA-F]+[ \t]+)?([^ \t]+).*" "\\2" export "${line}")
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
  message(FATAL_ERROR "${DLL} has no exports")
endif()
file(WRITE "${DEF}" "${definition}")
execute_process(COMMAND "${DLLTOOL}" -m i386 -k -d "${DEF}" -l "${LIB}" -D "${name}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "llvm-dlltool failed for ${DEF}")
endif()
