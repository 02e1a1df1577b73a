# cpack: the installed kit (cmake/UidataInstall.cmake) as one package.
#
#   Linux    a .deb that installs the kit under /opt/uidata_plugin: its bin/ is
#            a host application's folder, with the module and LuaInterface/,
#            which have no place in /usr/bin. It holds the build's Lua and
#            depends on the development package of the system's jsoncpp,
#            which the framework links.
#   Windows  a zip of the kit's folder, Lua, jsoncpp and the C++ runtime DLLs
#            included; its name says the C++ ABI (win32-mingw, win32-msvc),
#            since a module of one cannot serve a host of the other.
#
# `cpack --config BUILD-DIR/CPackConfig.cmake` packs what the build tree
# installs; it does not build.

set(CPACK_PACKAGE_NAME uidata_plugin)
set(CPACK_PACKAGE_VENDOR "uidata_plugin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plug-in framework, host module and demo host of uidata_plugin")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(MSVC)
    set(CPACK_SYSTEM_NAME win32-msvc)
  else()
    set(CPACK_SYSTEM_NAME win32-mingw)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /opt/uidata_plugin)
  set(CPACK_DEBIAN_PACKAGE_NAME uidata-plugin-kit)  # Debian's names take no underscore
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(_uidata_depends ${UIDATA_KIT_DEB_DEPENDS} pkg-config)
  list(JOIN _uidata_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake, g++")
  include(UidataDebian)
endif()
include(CPack)
