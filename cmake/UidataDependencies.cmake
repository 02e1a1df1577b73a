# Third-party libraries, as the interface targets uidata::lua and uidata::jsoncpp.
# On the build machine they come from the system through pkg-config.

find_package(PkgConfig REQUIRED)
pkg_check_modules(UIDATA_LUA REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
pkg_check_modules(UIDATA_JSONCPP REQUIRED IMPORTED_TARGET GLOBAL jsoncpp)
add_library(uidata::lua ALIAS PkgConfig::UIDATA_LUA)
add_library(uidata::jsoncpp ALIAS PkgConfig::UIDATA_JSONCPP)
