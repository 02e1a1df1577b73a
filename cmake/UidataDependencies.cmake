# Third-party libraries, as the interface targets uidata::lua and uidata::jsoncpp.
# Lua is compiled from source on every target (cmake/third_party/Lua51.cmake).
# On the build machine jsoncpp comes from the system through pkg-config; a
# build for Windows (cross or native) compiles it, and GoogleTest, from source
# too (cmake/third_party); with MinGW it shares the toolchain's C++ runtime
# DLLs, with clang-cl the runtime DLLs of Visual C++.

# uidata_third_party_source(VARIABLE FOLDER DEFAULT DOC): the cache path
# VARIABLE of a third-party source tree that the build compiles. The source
# package (scripts/kit.sh source) carries each in third_party/FOLDER of the
# project, where the build finds it by itself; in a checkout it is DEFAULT,
# where the scripts unpack it.
function(uidata_third_party_source variable folder default doc)
  if(EXISTS "${PROJECT_SOURCE_DIR}/third_party/${folder}")
    set(default "${PROJECT_SOURCE_DIR}/third_party/${folder}")
  endif()
  set(${variable} "${default}" CACHE PATH "${doc}")
endfunction()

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
  elseif(UIDATA_MSVC_WINE_RUNTIME)
    # The runtime DLLs are Windows' own (Wine's): nothing to copy but
    # norvane_base.dll. The runtime's libraries are the toolchain's.
    set_property(GLOBAL PROPERTY UIDATA_RUNTIME_DLLS "")
    include(third_party/WindowsDeployment)
    if(UIDATA_MSVC_LIBRARIES_BUILD AND UIDATA_TOP_LEVEL)
      include(${PROJECT_SOURCE_DIR}/toolchains/msvc/LibrariesUpToDate.cmake)
    endif()
  endif()
  include(UidataVersionResource)
  return()
endif()

find_package(PkgConfig REQUIRED)
# Lua is compiled here on every target, from Debian's source package
# (scripts/common.sh unpacks it), so that the same Lua with the same small
# patches (cmake/third_party/LuaPatches.cmake) runs everywhere.
uidata_third_party_source(UIDATA_LUA_SOURCE_DIR lua5.1 "${PROJECT_SOURCE_DIR}/build/sources/lua5.1"
  "Unpacked Lua 5.1 source tree (uidata_fetch_source lua5.1 in scripts/common.sh)")
include(third_party/Lua51)
pkg_check_modules(UIDATA_JSONCPP REQUIRED IMPORTED_TARGET GLOBAL jsoncpp)
add_library(uidata::jsoncpp ALIAS PkgConfig::UIDATA_JSONCPP)
