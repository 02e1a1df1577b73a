# The Linux kit's .deb as Debian's tools read it (scripts/kit.sh linux runs
# lintian on it): a maintainer contact, a synopsis and an extended
# description, dependencies computed by dpkg-shlibdeps, binaries stripped
# with their debug information in a -dbgsym package beside it, and the
# copyright file, changelog and lintian overrides of
# /usr/share/doc/uidata-plugin-kit and /usr/share/lintian/overrides. The kit
# itself stays in /opt/uidata_plugin (cmake/debian/lintian-overrides says
# why). Included by cmake/UidataPackage.cmake before CPack.

set(UIDATA_DEB_MAINTAINER "uidata_plugin packaging <packaging@uidata-plugin.invalid>" CACHE STRING
  "Maintainer of the Linux kit's .deb: a name and an address, \"NAME <ADDRESS>\"")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${UIDATA_DEB_MAINTAINER}")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the rest.
set(CPACK_PACKAGE_DESCRIPTION "The kit of uidata_plugin, a plug-in host module that a desktop trading
client loads: it reads a Lua 5.1 configuration script, loads custom plug-in
modules and routes key/value requests to one named plug-in or to every
subscriber of a method.

For plug-in authors and host integrators: the framework library CPluginBase
and its headers, the host library norvane_base, the module, the demo host
uidata-host with example plug-ins, templates of a sub-plugin, a child module
and a host folder for them, a CMake package and pkg-config files, and the
guides. The kit is installed in /opt/uidata_plugin.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

# The newest changelog entry names the version packed.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog _uidata_deb_newest LIMIT_COUNT 1)
if(NOT _uidata_deb_newest MATCHES "^${CPACK_DEBIAN_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: its newest entry is \"${_uidata_deb_newest}\"; "
    "add one for version ${PROJECT_VERSION}")
endif()

# The files Debian asks for outside the kit's folder, made here and added to
# the package only (cmake --install of the kit leaves them out), by
# cmake/UidataDebianFiles.cmake after cpack has staged the kit.
set(_uidata_deb_files ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(READ ${UIDATA_LUA_SOURCE_DIR}/COPYRIGHT UIDATA_DEB_LUA_COPYRIGHT)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${_uidata_deb_files}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${_uidata_deb_files}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides ${_uidata_deb_files}/lintian-overrides COPYONLY)
set(CPACK_UIDATA_DEB_FILES ${_uidata_deb_files})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/UidataDebianFiles.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/UidataDebianDbgsym.cmake)
