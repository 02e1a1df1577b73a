# find_package(uidata_plugin CONFIG): the framework that plug-in modules and
# host applications of the uidata_plugin module build on.
#
#   uidata_plugin::framework     CPluginBase, the script bridge and the platform
#                                layer (static); brings norvane_base, Lua, jsoncpp
#   uidata_plugin::norvane_base  the host's base library: CUIData, CJsonObject
#   uidata_add_module(NAME SOURCES...)
#                                a plug-in module that exports only its entry
#                                points (`create`, `createsubplugin`)

include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)
# The framework links Lua and jsoncpp as the system's pkg-config describes them.
foreach(_uidata_module IN ITEMS LUA:lua5.1 JSONCPP:jsoncpp)
  string(REPLACE ":" ";" _uidata_pair ${_uidata_module})
  list(GET _uidata_pair 0 _uidata_prefix)
  list(GET _uidata_pair 1 _uidata_name)
  if(NOT TARGET PkgConfig::UIDATA_${_uidata_prefix})
    pkg_check_modules(UIDATA_${_uidata_prefix} QUIET IMPORTED_TARGET ${_uidata_name})
    if(NOT UIDATA_${_uidata_prefix}_FOUND)
      set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
      set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "uidata_plugin needs ${_uidata_name} (pkg-config)")
      return()
    endif()
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/uidata_plugin-targets.cmake)

set(UIDATA_MODULE_LIBRARIES uidata_plugin::framework)
include(${CMAKE_CURRENT_LIST_DIR}/UidataModule.cmake)
