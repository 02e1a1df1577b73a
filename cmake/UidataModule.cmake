# uidata_add_module(NAME SOURCES...): a plug-in module (a shared library loaded
# at run time) that links the framework and exports only its entry points,
# `create` and/or `createsubplugin`, declared with UIDATA_EXPORT. After each
# link UidataCheckExports.cmake checks that it does, and fails the build if not.
#
# The installed package ships this file too. There, and for a project that
# adds this one with add_subdirectory, the framework is uidata_plugin::framework;
# this project's own build names its targets in UIDATA_MODULE_LIBRARIES.
if(NOT DEFINED UIDATA_MODULE_LIBRARIES)
  set(UIDATA_MODULE_LIBRARIES uidata_framework uidata_warnings)
endif()

# The tool that reads the exports of the modules this build makes, as
# `-DNM=...` or `-DOBJDUMP=...` for the check; empty when there is none.
function(_uidata_exports_tool out)
  if(WIN32)
    set(variable OBJDUMP)
    set(tool "${CMAKE_OBJDUMP}")
    if(NOT tool)
      find_program(UIDATA_OBJDUMP NAMES llvm-objdump objdump)
      set(tool "${UIDATA_OBJDUMP}")
    endif()
  else()
    set(variable NM)
    set(tool "${CMAKE_NM}")
  endif()
  if(tool)
    set(${out} "-D${variable}=${tool}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(uidata_add_module name)
  add_library(${name} MODULE ${ARGN})
  # Hidden by default, so that only what UIDATA_EXPORT marks is exported
  # whatever the author's project sets.
  set_target_properties(${name} PROPERTIES PREFIX ""
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(DEFINED UIDATA_MODULE_LIBRARIES)
    target_link_libraries(${name} PRIVATE ${UIDATA_MODULE_LIBRARIES})
  else()
    target_link_libraries(${name} PRIVATE uidata_plugin::framework)
  endif()
  if(NOT WIN32 AND NOT APPLE)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/module-exports.map")
    # clang leaves the sanitizer and fuzzer runtimes to the executable, so a
    # module of such a build has undefined symbols on purpose.
    if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (UIDATA_SANITIZE OR UIDATA_BUILD_FUZZERS)))
      target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    endif()
  endif()
  _uidata_exports_tool(tool)
  if(tool)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${name}> ${tool} -DREMOVE_ON_FAILURE=ON
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UidataCheckExports.cmake
      COMMENT "Checking the exports of ${name}"
      VERBATIM)
  else()
    message(WARNING "uidata_add_module(${name}): no tool to read a module's exports (nm, objdump); they are not checked")
  endif()
endfunction()
