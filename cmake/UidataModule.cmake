# uidata_add_module(NAME SOURCES...): a plug-in module (a shared library loaded
# at run time) that links the framework and exports only its entry points,
# `create` and/or `createsubplugin`, declared with UIDATA_EXPORT.
#
# The installed package ships this file too; there the framework is the
# imported target uidata_plugin::framework, named in UIDATA_MODULE_LIBRARIES.
if(NOT DEFINED UIDATA_MODULE_LIBRARIES)
  set(UIDATA_MODULE_LIBRARIES uidata_framework uidata_warnings)
endif()

function(uidata_add_module name)
  add_library(${name} MODULE ${ARGN})
  # Hidden by default, so that only what UIDATA_EXPORT marks is exported
  # whatever the author's project sets.
  set_target_properties(${name} PROPERTIES PREFIX ""
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${UIDATA_MODULE_LIBRARIES})
  if(NOT WIN32 AND NOT APPLE)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${UIDATA_MODULE_EXPORTS_MAP}")
    # clang leaves the sanitizer and fuzzer runtimes to the executable, so a
    # module of such a build has undefined symbols on purpose.
    if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (UIDATA_SANITIZE OR UIDATA_BUILD_FUZZERS)))
      target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    endif()
  endif()
endfunction()
set(UIDATA_MODULE_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/module-exports.map)
