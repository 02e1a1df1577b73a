# cmake -DCOMMANDS=compile_commands.json -DREFERENCE=SOURCE [-DALLOWED=OPTION;...]
#       [-DSTAMP=FILE] -P CheckCodeOptions.cmake
#
# Fails, naming the option, when a source in COMMANDS is compiled with an
# option that REFERENCE's command lacks or without one it has: the bench's
# floors must be built as the product's code is, so that a ratio of the two
# measures code, not options. Definitions, include folders and file names
# differ by nature and are left out; ALLOWED lists options a source may have
# beyond the reference's. Touches STAMP when every command matches.

cmake_minimum_required(VERSION 3.20)

# The options of one command, without those that differ by nature.
function(code_options command out)
  separate_arguments(words UNIX_COMMAND "${command}")
  set(options "")
  set(skip_next FALSE)
  foreach(word IN LISTS words)
    if(skip_next)
      set(skip_next FALSE)
    elseif(word MATCHES "^-(o|c|MT|MF|isystem|include|imsvc)$" OR word MATCHES "^/external:I$")
      set(skip_next TRUE)
    elseif(word MATCHES "^@.*includes_[A-Z]+\\.rsp$")
      # The include folders, in a response file (the Windows builds).
    elseif(NOT word MATCHES "^-(D|I|imsvc|MD$|MMD$)" AND NOT word MATCHES "^/(D|I|external:I|Fo|Fd|Fp|c$)")
      # (With clang-cl also Microsoft's forms: definitions, includes, the
      # object file and its PDB.)
      list(APPEND options "${word}")
    endif()
  endforeach()
  set(${out} "${options}" PARENT_SCOPE)
endfunction()

file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(reference_options "")
foreach(index RANGE ${last})
  string(JSON file GET "${json}" ${index} file)
  if(file STREQUAL REFERENCE)
    string(JSON command GET "${json}" ${index} command)
    code_options("${command}" reference_options)
  endif()
endforeach()
if(NOT reference_options)
  message(FATAL_ERROR "no compile command for ${REFERENCE} in ${COMMANDS}")
endif()

set(differences "")
foreach(index RANGE ${last})
  string(JSON file GET "${json}" ${index} file)
  string(JSON command GET "${json}" ${index} command)
  code_options("${command}" options)
  foreach(option IN LISTS options)
    if(NOT option IN_LIST reference_options AND NOT option IN_LIST ALLOWED AND NOT option STREQUAL file)
      list(APPEND differences "${file} has ${option}, which ${REFERENCE} has not")
    endif()
  endforeach()
  foreach(option IN LISTS reference_options)
    if(NOT option IN_LIST options AND NOT option STREQUAL REFERENCE)
      list(APPEND differences "${file} lacks ${option}, which ${REFERENCE} has")
    endif()
  endforeach()
endforeach()
if(differences)
  list(JOIN differences "\n  " text)
  message(FATAL_ERROR "compiled with other options than the product's code:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
