# cmake --install: the kit for plug-in authors and host integrators.
#
#   include/uidata_plugin/<folder>/  the public headers, by subsystem folder,
#                                    so that "pluginbase/PluginBase.h" resolves
#   lib/                             uidata_framework (static), norvane_base
#   lib/cmake/uidata_plugin/         find_package(uidata_plugin CONFIG):
#                                    uidata_plugin::framework,
#                                    uidata_plugin::norvane_base, uidata_add_module
#   lib/pkgconfig/uidata_plugin.pc
#   bin/                             laid out like a host application's folder:
#                                    uidata-host, the uidata_plugin module, the
#                                    example modules, LuaInterface/plugin/
#   share/uidata_plugin/requests/    the example requests
#   share/doc/uidata_plugin/         the guides
#
# The package finds Lua and jsoncpp again through pkg-config, so the kit is
# installable only when the build took them from the system.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

foreach(_uidata_dependency IN ITEMS uidata::lua uidata::jsoncpp)
  get_target_property(_uidata_imported ${_uidata_dependency} IMPORTED)
  if(NOT _uidata_imported)
    message(STATUS "uidata_plugin: ${_uidata_dependency} is built from source; no install rules")
    return()
  endif()
endforeach()

set(UIDATA_INSTALL_INCLUDEDIR include/uidata_plugin)  # as the targets' INSTALL_INTERFACE says
set(UIDATA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/uidata_plugin)

set(UIDATA_PUBLIC_HEADERS
  host/JsonObject.h
  host/NorvaneBaseApi.h
  host/UIData.h
  platform/Platform.h
  pluginbase/PluginBase.h
  pluginbase/PluginKeys.h
  pluginbase/PluginTypes.h
  pluginbase/TaskItem.h
  script/ScriptBridge.h)
foreach(_uidata_header IN LISTS UIDATA_PUBLIC_HEADERS)
  get_filename_component(_uidata_folder ${_uidata_header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${_uidata_header} DESTINATION ${UIDATA_INSTALL_INCLUDEDIR}/${_uidata_folder})
endforeach()

# uidata_warnings travels along only because the static framework names it
# as a link dependency; it adds nothing to the code of those who link it.
set_target_properties(uidata_framework PROPERTIES EXPORT_NAME framework)
set_target_properties(uidata_warnings PROPERTIES EXPORT_NAME internal_warnings)
install(TARGETS uidata_framework norvane_base uidata_warnings EXPORT uidata_plugin_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT uidata_plugin_targets NAMESPACE uidata_plugin:: FILE uidata_plugin-targets.cmake
  DESTINATION ${UIDATA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_SOURCE_DIR}/cmake/uidata_plugin-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin-config-version.cmake
  ${PROJECT_SOURCE_DIR}/cmake/UidataModule.cmake
  ${PROJECT_SOURCE_DIR}/cmake/module-exports.map
  DESTINATION ${UIDATA_INSTALL_CMAKEDIR})

# pkg-config: relocatable, so that `cmake --install --prefix` anywhere works.
file(RELATIVE_PATH UIDATA_PC_PREFIX "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
set(UIDATA_PC_DL_LIBS "")
if(CMAKE_DL_LIBS)
  set(UIDATA_PC_DL_LIBS "-l${CMAKE_DL_LIBS}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/uidata_plugin.pc.in ${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The host application's folder. Its programs find norvane_base in lib/.
set(UIDATA_HOST_TARGETS uidata_plugin)
if(TARGET uidata-host)
  list(APPEND UIDATA_HOST_TARGETS uidata-host example_panels example_audit)
endif()
if(NOT WIN32 AND NOT APPLE)
  file(RELATIVE_PATH _uidata_bin_to_lib "/root/${CMAKE_INSTALL_BINDIR}" "/root/${CMAKE_INSTALL_LIBDIR}")
  set_target_properties(${UIDATA_HOST_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN/${_uidata_bin_to_lib}")
endif()
install(TARGETS ${UIDATA_HOST_TARGETS}
  LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET uidata-host)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/LuaInterface/plugin/uidataplugins.lua
    DESTINATION ${CMAKE_INSTALL_BINDIR}/LuaInterface/plugin)
  install(FILES
    ${PROJECT_SOURCE_DIR}/examples/requests/by-method.jsonl
    ${PROJECT_SOURCE_DIR}/examples/requests/by-name.jsonl
    ${PROJECT_SOURCE_DIR}/examples/requests/fallback.jsonl
    ${PROJECT_SOURCE_DIR}/examples/requests/handle-result.jsonl
    DESTINATION ${CMAKE_INSTALL_DATADIR}/uidata_plugin/requests)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/plugin-authors.md ${PROJECT_SOURCE_DIR}/docs/host-integrators.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# tests/kit installs the kit and builds against it.
set(UIDATA_KIT_INSTALLABLE ON)
