# cmake -DDLL=... -DDEF=... -DLIB=... -DOBJDUMP=... -DDLLTOOL=... [-DSTDCALL_FROM=... -DNM=...]
#       -P MsvcImportLibrary.cmake
#
# An import library for a DLL, made from the DLL's own export table (the
# forwarded exports too): a module definition file of its names, then
# llvm-dlltool, whose objects the linker's /safeseh accepts. The __stdcall
# exports need their argument size in the .def (the name the compiler refers
# to ends in @size; -k leaves it out of the imported name): for the runtime
# DLLs, STDCALL lists those this build calls; for a system DLL, whose
# exports are nearly all __stdcall, the symbols of another import library of
# it (STDCALL_FROM, read with NM) give the sizes.
set(STDCALL "_CxxThrowException@8")
if(STDCALL_FROM)
  execute_process(COMMAND "${NM}" "${STDCALL_FROM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${STDCALL_FROM}")
  endif()
  string(REGEX MATCHALL "__imp__[^ \n@]+@[0-9]+" imported "${symbols}")
  string(REPLACE "__imp__" "" imported "${imported}")
  list(APPEND STDCALL ${imported})
endif()
# The decorated name of each undecorated one, looked up by name.
foreach(decorated IN LISTS STDCALL)
  string(REGEX REPLACE "@[0-9]+$" "" plain "${decorated}")
  set("stdcall_${plain}" "${decorated}")
endforeach()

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
  if(DEFINED "stdcall_${export}")
    set(export "${stdcall_${export}}")
  endif()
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
