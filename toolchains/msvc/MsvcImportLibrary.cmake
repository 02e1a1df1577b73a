# cmake -DDLL=... -DDEF=... -DLIB=... -DOBJDUMP=... -DDLLTOOL=... [-DONLY=a,b,...]
#       [-DSTDCALL_FROM=... -DNM=...] [-DOLD_NAMES=ON -DASSEMBLER=... -DLIBRARIAN=...]
#       -P MsvcImportLibrary.cmake
#
# An import library for a DLL, made from the DLL's own export table (the
# forwarded exports too): a module definition file of its names, then
# llvm-dlltool, whose objects the linker's /safeseh accepts. The __stdcall
# exports need their argument size in the .def (the name the compiler refers
# to ends in @size; -k leaves it out of the imported name): for the runtime
# DLLs, STDCALL lists those this build calls.
#   ONLY          the exports to take, when not all of them
#   OLD_NAMES     instead of the exports, the old names of the C runtime: for
#                 each "_name" whose "name" the DLL does not export, "name"
#                 imports "_name", as Visual C++'s oldnames.lib has it
#                 (assembled with ASSEMBLER, clang-cl, into a library made
#                 by LIBRARIAN, llvm-lib)
#   STDCALL_FROM  for a system DLL, whose exports are nearly all __stdcall:
#                 another import library of it, whose symbols (read with NM)
#                 give the argument sizes
cmake_minimum_required(VERSION 3.20)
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

if(OLD_NAMES)
  # Visual C++'s oldnames.lib: weak externals, "name" for "_name" and
  # "__imp_name" for "__imp__name", taken where nothing defines the name. One
  # object holds them all (the linker resolves only the weak externals that
  # something refers to), assembled here: llvm-dlltool's objects for them
  # lack the mark that lld-link's /safeseh asks of every object (@feat.00).
  set(source "\t.def\t@feat.00;\n\t.scl\t3;\n\t.type\t0;\n\t.endef\n\t.globl\t@feat.00\n@feat.00 = 1\n")
  set(count 0)
  foreach(export IN LISTS exports)
    if(NOT export MATCHES "^_([a-z][a-z0-9_]*)$")
      continue()
    endif()
    set(old_name "${CMAKE_MATCH_1}")
    if(old_name IN_LIST exports)
      continue()
    endif()
    foreach(prefix IN ITEMS "_" "__imp__")  # C names take a "_" on x86
      string(APPEND source "\t.weak\t${prefix}${old_name}\n${prefix}${old_name} = ${prefix}${export}\n")
    endforeach()
    math(EXPR count "${count} + 1")
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${DLL} has no old names")
  endif()
  string(REGEX REPLACE "\\.lib$" "" stem "${LIB}")
  file(WRITE "${stem}.s" "${source}")
  execute_process(COMMAND "${ASSEMBLER}" --target=i686-pc-windows-msvc /nologo /c "/Fo${stem}.obj" -- "${stem}.s"
    RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND "${LIBRARIAN}" /nologo "/out:${LIB}" "${stem}.obj" RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot make ${LIB} from ${stem}.s")
  endif()
  return()
endif()

set(definition "LIBRARY ${name}\nEXPORTS\n")
set(count 0)
foreach(export IN LISTS exports)
  if(DEFINED "stdcall_${export}")
    set(export "${stdcall_${export}}")
  endif()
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
