# cmake --install: the kit for plug-in authors and host integrators, the same
# on Linux and for Windows. cpack packs it (cmake/UidataPackage.cmake).
#
#   include/                         the source tree's include/ folder:
#                                    uidata_plugin/ (the framework's headers)
#                                    and norvane_base/ (the host library's
#                                    interface); json/ and lua5.1/ when the
#                                    build compiled jsoncpp and Lua itself
#   lib/                             the framework's layers (static:
#                                    uidata_platform, ..., uidata_pluginbase),
#                                    norvane_base (on Windows its import
#                                    library), the demo's bag printer
#                                    uidata_bag_json (static); Lua and jsoncpp
#                                    when compiled here (static)
#   lib/cmake/uidata_plugin/         find_package(uidata_plugin CONFIG):
#                                    uidata_plugin::framework (the layers,
#                                    as uidata_plugin::platform, ...),
#                                    uidata_plugin::norvane_base,
#                                    uidata_plugin::bag_json, uidata_add_module,
#                                    module-exports.map, UidataCheckExports.cmake
#   lib/pkgconfig/                   uidata_plugin.pc (the framework) and
#                                    uidata_plugin-module.pc (the framework and
#                                    the link flags of a plug-in module)
#   bin/                             laid out like a host application's folder:
#                                    uidata-host, the uidata_plugin module, the
#                                    example modules, LuaInterface/plugin/; on
#                                    Windows also norvane_base.dll, the C++
#                                    runtime DLLs that every module shares
#                                    (MinGW), and the debug information of
#                                    each DLL and program: NAME.pdb (Microsoft
#                                    ABI) or FILE.debug (MinGW)
#   share/uidata_plugin/templates/   a sub-plugin and a child module to copy,
#                                    and a host folder for them (host-folder/:
#                                    its configuration and wiring)
#   share/uidata_plugin/requests/    the example requests
#   share/uidata_plugin/             toolchain-mingw-i686.cmake or, from the
#                                    Microsoft-ABI build, toolchain-clang-cl-i686.cmake
#                                    and msvc/ (the stand-in for Visual C++:
#                                    its headers, the sources of its
#                                    libraries, its link flags), with
#                                    toolchain-wine.cmake
#   share/doc/uidata_plugin/         the guides with the picture of the example
#                                    routes, the licences of Lua and jsoncpp
#                                    when the kit holds them

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(UIDATA_INSTALL_INCLUDEDIR include)  # as the targets' INSTALL_INTERFACE says
set(UIDATA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/uidata_plugin)
set(UIDATA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/uidata_plugin)

# The kit's headers are the folder include/, whole: the framework's
# (uidata_plugin/) and the host library's interface (norvane_base/). The bag
# printer's header goes with its library, which the example plug-ins use.
if(TARGET uidata_bag_json)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${UIDATA_INSTALL_INCLUDEDIR})
else()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${UIDATA_INSTALL_INCLUDEDIR} PATTERN BagJson.h EXCLUDE)
endif()

# The library targets of the package: the framework is its layers' libraries
# under one name (each layer's EXPORT_NAME is its folder's).
set(UIDATA_KIT_TARGETS uidata_framework ${UIDATA_LAYER_TARGETS} norvane_base)
set_target_properties(uidata_framework PROPERTIES EXPORT_NAME framework)
if(TARGET uidata_bag_json)
  list(APPEND UIDATA_KIT_TARGETS uidata_bag_json)
  set_target_properties(uidata_bag_json PROPERTIES EXPORT_NAME bag_json)
endif()

# Lua and jsoncpp come from the system (pkg-config) or are compiled here
# (cmake/third_party). The package and the .pc files look for the system's
# again; those compiled here go into the kit: library, headers, licence.
set(UIDATA_KIT_SYSTEM_DEPENDENCIES "")  # PREFIX:module pairs for pkg_check_modules
set(UIDATA_KIT_DEB_DEPENDS "")          # the Debian packages that hold them
set(UIDATA_PC_REQUIRES "")
set(UIDATA_PC_BUNDLED_CFLAGS "")
set(UIDATA_PC_BUNDLED_LIBS "")

# The target behind `alias` in `out` when the build compiles it, else empty.
function(uidata_compiled_here alias out)
  get_target_property(target ${alias} ALIASED_TARGET)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} ${target} PARENT_SCOPE)
  endif()
endfunction()

uidata_compiled_here(uidata::lua _uidata_lua)
if(_uidata_lua)
  set_target_properties(${_uidata_lua} PROPERTIES EXPORT_NAME lua)
  target_include_directories(${_uidata_lua} SYSTEM INTERFACE $<INSTALL_INTERFACE:${UIDATA_INSTALL_INCLUDEDIR}/lua5.1>)
  install(FILES ${UIDATA_LUA_PUBLIC_HEADERS} DESTINATION ${UIDATA_INSTALL_INCLUDEDIR}/lua5.1)
  install(FILES ${UIDATA_LUA_SOURCE_DIR}/COPYRIGHT DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME lua5.1-COPYRIGHT)
  list(APPEND UIDATA_KIT_TARGETS ${_uidata_lua})
  string(APPEND UIDATA_PC_BUNDLED_CFLAGS " -I\${includedir}/lua5.1")
  string(APPEND UIDATA_PC_BUNDLED_LIBS " -l${_uidata_lua}")
  if(UNIX)
    string(APPEND UIDATA_PC_BUNDLED_LIBS " -lm")
  endif()
else()
  list(APPEND UIDATA_KIT_SYSTEM_DEPENDENCIES LUA:lua5.1)
  list(APPEND UIDATA_KIT_DEB_DEPENDS liblua5.1-0-dev)
  list(APPEND UIDATA_PC_REQUIRES lua5.1)
endif()

uidata_compiled_here(uidata::jsoncpp _uidata_jsoncpp)
if(_uidata_jsoncpp)
  set_target_properties(${_uidata_jsoncpp} PROPERTIES EXPORT_NAME jsoncpp)
  target_include_directories(${_uidata_jsoncpp} SYSTEM INTERFACE $<INSTALL_INTERFACE:${UIDATA_INSTALL_INCLUDEDIR}>)
  install(DIRECTORY ${UIDATA_JSONCPP_SOURCE_DIR}/include/json DESTINATION ${UIDATA_INSTALL_INCLUDEDIR})
  install(FILES ${UIDATA_JSONCPP_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME jsoncpp-LICENSE)
  list(APPEND UIDATA_KIT_TARGETS ${_uidata_jsoncpp})
  string(APPEND UIDATA_PC_BUNDLED_LIBS " -l${_uidata_jsoncpp}")
else()
  list(APPEND UIDATA_KIT_SYSTEM_DEPENDENCIES JSONCPP:jsoncpp)
  list(APPEND UIDATA_KIT_DEB_DEPENDS libjsoncpp-dev)
  list(APPEND UIDATA_PC_REQUIRES jsoncpp)
endif()
list(JOIN UIDATA_PC_REQUIRES " " UIDATA_PC_REQUIRES)

# Every module of a process shares one C++ runtime (cmake/third_party/
# MingwRuntime.cmake), so a module built against the kit links libgcc as a
# DLL, and libssp-0.dll, whose stack buffer checks the kit's libraries call.
set(UIDATA_PC_RUNTIME_LIBS "")
if(MINGW)
  target_link_options(norvane_base INTERFACE $<INSTALL_INTERFACE:-shared-libgcc>)
  target_link_libraries(norvane_base INTERFACE $<INSTALL_INTERFACE:ssp>)
  set(UIDATA_PC_RUNTIME_LIBS " -shared-libgcc -lssp")
endif()

install(TARGETS ${UIDATA_KIT_TARGETS} EXPORT uidata_plugin_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT uidata_plugin_targets NAMESPACE uidata_plugin:: FILE uidata_plugin-targets.cmake
  DESTINATION ${UIDATA_INSTALL_CMAKEDIR})
include(UidataCxxAbi)
uidata_cxx_abi(UIDATA_KIT_CXX_ABI)
configure_file(${PROJECT_SOURCE_DIR}/cmake/uidata_plugin-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin-config.cmake @ONLY)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/uidata_plugin-config-version.cmake
  ${PROJECT_SOURCE_DIR}/cmake/UidataModule.cmake
  ${PROJECT_SOURCE_DIR}/cmake/UidataCheckExports.cmake
  ${PROJECT_SOURCE_DIR}/cmake/UidataCxxAbi.cmake
  ${PROJECT_SOURCE_DIR}/cmake/module-exports.map
  DESTINATION ${UIDATA_INSTALL_CMAKEDIR})

# pkg-config: relocatable, so that `cmake --install --prefix` anywhere works.
# uidata_plugin-module.pc adds what uidata_add_module adds (see there).
cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
  OUTPUT_VARIABLE UIDATA_PC_PREFIX)
# The layers from the highest down, as a static link takes them.
set(UIDATA_PC_FRAMEWORK_LIBS ${UIDATA_LAYER_TARGETS})
list(REVERSE UIDATA_PC_FRAMEWORK_LIBS)
list(TRANSFORM UIDATA_PC_FRAMEWORK_LIBS PREPEND -l)
list(JOIN UIDATA_PC_FRAMEWORK_LIBS " " UIDATA_PC_FRAMEWORK_LIBS)
set(UIDATA_PC_DL_LIBS "")
if(CMAKE_DL_LIBS)
  set(UIDATA_PC_DL_LIBS " -l${CMAKE_DL_LIBS}")
endif()
if(WIN32)
  set(UIDATA_PC_MODULE_CFLAGS "")
  set(UIDATA_PC_MODULE_LIBS "-shared")
else()
  set(UIDATA_PC_MODULE_CFLAGS "-fPIC -fvisibility=hidden -fvisibility-inlines-hidden")
  set(UIDATA_PC_MODULE_LIBS "-shared -Wl,--version-script=\${exports_map} -Wl,--no-undefined")
endif()
foreach(_uidata_pc IN ITEMS uidata_plugin uidata_plugin-module)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${_uidata_pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${_uidata_pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${_uidata_pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The host application's folder. On Linux its programs find norvane_base in
# lib/; on Windows the DLLs they need sit beside them.
set(UIDATA_HOST_TARGETS uidata_plugin)
if(TARGET uidata-host)
  list(APPEND UIDATA_HOST_TARGETS uidata-host example_panels example_audit)
endif()
if(NOT WIN32 AND NOT APPLE)
  cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_LIBDIR BASE_DIRECTORY ${CMAKE_INSTALL_FULL_BINDIR}
    OUTPUT_VARIABLE _uidata_bin_to_lib)
  set_target_properties(${UIDATA_HOST_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN/${_uidata_bin_to_lib}")
endif()
install(TARGETS ${UIDATA_HOST_TARGETS}
  LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The debug information of the Windows DLLs and programs, beside each: the
# Microsoft-ABI linker's PDB (the module's debug directory names it without a
# folder), or MinGW's DWARF moved into FILE.debug, which the stripped FILE
# names in its .gnu_debuglink section; the toolchain's runtime DLLs too.
# The stripped file is made from the one the build has, so that installing
# again gives the same.
function(uidata_install_stripped built name)
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}")
  install(CODE "
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"${built}\" \"${installed}.debug\"
      COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=${installed}.debug\"
      \"${built}\" \"${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${installed}\" \"${installed}.debug\")")
endfunction()
foreach(_uidata_binary IN ITEMS norvane_base ${UIDATA_HOST_TARGETS})
  if(MSVC)
    # OPTIONAL: a module linked without /DEBUG has none.
    install(FILES $<TARGET_PDB_FILE:${_uidata_binary}> DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
  elseif(MINGW)
    uidata_install_stripped("$<TARGET_FILE:${_uidata_binary}>" "$<TARGET_FILE_NAME:${_uidata_binary}>")
  endif()
endforeach()
if(MINGW)
  # The runtime DLLs go with their licences, the copyright files of the
  # Debian packages that ship them (dpkg knows which).
  set(_uidata_runtime_packages "")
  foreach(_uidata_dll IN LISTS UIDATA_MINGW_RUNTIME_DLLS)
    get_filename_component(_uidata_name "${_uidata_dll}" NAME)
    uidata_install_stripped("${_uidata_dll}" "${_uidata_name}")
    execute_process(COMMAND dpkg-query --search "${_uidata_dll}" RESULT_VARIABLE _uidata_query
      OUTPUT_VARIABLE _uidata_owner ERROR_QUIET)
    if(_uidata_query EQUAL 0 AND _uidata_owner MATCHES "^([^:,]+):")
      list(APPEND _uidata_runtime_packages ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _uidata_runtime_packages)
  foreach(_uidata_package IN LISTS _uidata_runtime_packages)
    install(FILES /usr/share/doc/${_uidata_package}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
      RENAME ${_uidata_package}-copyright)
  endforeach()
  if(CMAKE_CROSSCOMPILING)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake ${PROJECT_SOURCE_DIR}/cmake/toolchain-wine.cmake
      DESTINATION ${UIDATA_INSTALL_DATADIR})
  endif()
endif()
if(UIDATA_MSVC_WINE_RUNTIME)
  # The stand-in for Visual C++ that the kit was built with, for its users on
  # a machine like this one. The toolchain file finds its own files beside
  # it, in msvc/: the compatibility headers, the sources of the libraries
  # it builds, its link flags. The package's targets name none of it: a
  # Visual C++ user links Visual C++'s own libraries.
  set(_uidata_toolchain ${PROJECT_SOURCE_DIR}/toolchains/msvc)
  install(FILES ${_uidata_toolchain}/toolchain-clang-cl-i686.cmake ${PROJECT_SOURCE_DIR}/cmake/toolchain-wine.cmake
    DESTINATION ${UIDATA_INSTALL_DATADIR})
  install(FILES ${_uidata_toolchain}/BuildLibraries.cmake ${_uidata_toolchain}/MsvcImportLibrary.cmake
    ${_uidata_toolchain}/MsvcLinkFlags.cmake ${_uidata_toolchain}/README.md DESTINATION ${UIDATA_INSTALL_DATADIR}/msvc)
  install(DIRECTORY ${_uidata_toolchain}/include ${_uidata_toolchain}/libraries ${_uidata_toolchain}/runtime
    ${_uidata_toolchain}/stl DESTINATION ${UIDATA_INSTALL_DATADIR}/msvc)
endif()
if(TARGET uidata-host)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/LuaInterface/plugin/uidataplugins.lua
    DESTINATION ${CMAKE_INSTALL_BINDIR}/LuaInterface/plugin)
  install(FILES
    ${PROJECT_SOURCE_DIR}/examples/requests/by-method.jsonl
    ${PROJECT_SOURCE_DIR}/examples/requests/by-name.jsonl
    ${PROJECT_SOURCE_DIR}/examples/requests/fallback.jsonl
    ${PROJECT_SOURCE_DIR}/examples/requests/handle-result.jsonl
    DESTINATION ${UIDATA_INSTALL_DATADIR}/requests)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/templates/ DESTINATION ${UIDATA_INSTALL_DATADIR}/templates)
install(FILES ${PROJECT_SOURCE_DIR}/docs/plugin-authors.md ${PROJECT_SOURCE_DIR}/docs/host-integrators.md
  ${PROJECT_SOURCE_DIR}/docs/departures.md
  ${PROJECT_SOURCE_DIR}/docs/example-routes.svg
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(UidataPackage)
