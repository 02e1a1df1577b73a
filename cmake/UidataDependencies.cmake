# Third-party libraries, as the interface targets uidata::lua and uidata::jsoncpp.
# On the build machine they come from the system through pkg-config. A build
# for Windows (cross or native) compiles them, and GoogleTest, from source
# (cmake/third_party); with MinGW it shares the toolchain's C++ runtime DLLs.

if(WIN32)
  # Module names as Windows has them: norvane_base.dll, not libnorvane_base.dll.
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  include(third_party/Lua51)
  include(third_party/Jsoncpp)
  if(UIDATA_BUILD_TESTS)
    include(third_party/GoogleTest)
  endif()
  if(MINGW)
    include(third_party/MingwRuntime)
  endif()
  return()
endif()

find_package(PkgConfig REQUIRED)
# A checking build takes Lua from a source tree instead (UIDATA_LUA_SOURCE_DIR,
# with UIDATA_LUA_APICHECK), so that it can be built with checks and sanitizers.
if(UIDATA_LUA_SOURCE_DIR)
  include(third_party/Lua51)
else()
  pkg_check_modules(UIDATA_LUA REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
  add_library(uidata::lua ALIAS PkgConfig::UIDATA_LUA)
endif()
pkg_check_modules(UIDATA_JSONCPP REQUIRED IMPORTED_TARGET GLOBAL jsoncpp)
add_library(uidata::jsoncpp ALIAS PkgConfig::UIDATA_JSONCPP)
