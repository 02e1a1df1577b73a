# Lua 5.1 for the target, compiled from an unpacked copy of Debian's lua5.1
# source package (patches applied) at UIDATA_LUA_SOURCE_DIR: the core and the
# standard libraries as a static library, without the stand-alone interpreter
# and compiler. Defines uidata::lua.

uidata_third_party_source(UIDATA_LUA_SOURCE_DIR lua5.1 "${CMAKE_BINARY_DIR}/third_party/lua5.1"
  "Unpacked Lua 5.1 source tree for the target build")
set(_uidata_lua_src "${UIDATA_LUA_SOURCE_DIR}/src")
if(NOT EXISTS "${_uidata_lua_src}/lua.h" OR NOT EXISTS "${UIDATA_LUA_SOURCE_DIR}/etc/lua.hpp")
  message(FATAL_ERROR "No Lua 5.1 source tree at UIDATA_LUA_SOURCE_DIR (${UIDATA_LUA_SOURCE_DIR}); "
    "uidata_fetch_source in scripts/common.sh unpacks one")
endif()

add_library(uidata_lua51 STATIC)
# The files with our patches (LuaPatches.cmake) from their patched copies.
include(${CMAKE_CURRENT_LIST_DIR}/LuaPatches.cmake)
set(_uidata_lua_patched "${CMAKE_BINARY_DIR}/third_party/lua-patched")
uidata_patch_lua("${_uidata_lua_src}" "${_uidata_lua_patched}" _uidata_lua_patched_names)
foreach(_uidata_name IN ITEMS
    lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring
    ltable ltm lundump lvm lzio
    lauxlib lbaselib ldblib liolib lmathlib loslib lstrlib ltablib loadlib linit)
  if(_uidata_name IN_LIST _uidata_lua_patched_names)
    target_sources(uidata_lua51 PRIVATE "${_uidata_lua_patched}/${_uidata_name}.c")
  else()
    target_sources(uidata_lua51 PRIVATE "${_uidata_lua_src}/${_uidata_name}.c")
  endif()
endforeach()
target_include_directories(uidata_lua51 PRIVATE "${_uidata_lua_src}")

# Only the public headers are visible to users, as with an installed Lua
# (UIDATA_LUA_PUBLIC_HEADERS: the copies, which the kit installs).
set(_uidata_lua_include "${CMAKE_BINARY_DIR}/third_party/lua-include")
set(UIDATA_LUA_PUBLIC_HEADERS "")
foreach(_uidata_header IN ITEMS src/lua.h src/luaconf.h src/lualib.h src/lauxlib.h etc/lua.hpp)
  get_filename_component(_uidata_name "${_uidata_header}" NAME)
  configure_file("${UIDATA_LUA_SOURCE_DIR}/${_uidata_header}" "${_uidata_lua_include}/${_uidata_name}" COPYONLY)
  list(APPEND UIDATA_LUA_PUBLIC_HEADERS "${_uidata_lua_include}/${_uidata_name}")
endforeach()
# Debian's luaconf.h takes the system's architecture triplet, for its default
# C module path, from a header that Debian's own build generates; write it
# here, so that neither the build nor a user of the kit needs Debian's
# liblua5.1-0-dev.
if(NOT WIN32)
  string(CONCAT _uidata_multiarch "#ifndef LUA_DEB_MULTIARCH_H\n#define LUA_DEB_MULTIARCH_H\n"
    "#define DEB_HOST_MULTIARCH \"${CMAKE_LIBRARY_ARCHITECTURE}\"\n#endif\n")
  file(CONFIGURE OUTPUT "${_uidata_lua_include}/lua5.1-deb-multiarch.h" CONTENT "${_uidata_multiarch}")
  list(APPEND UIDATA_LUA_PUBLIC_HEADERS "${_uidata_lua_include}/lua5.1-deb-multiarch.h")
endif()
target_include_directories(uidata_lua51 PRIVATE "${_uidata_lua_include}")
target_include_directories(uidata_lua51 SYSTEM INTERFACE "$<BUILD_INTERFACE:${_uidata_lua_include}>")

# Lua's own checks of every C API call (luai_apicheck as assert): a push past
# the stack or a bad index aborts instead of overwriting memory. Kept on in
# optimised builds too.
option(UIDATA_LUA_APICHECK "Check the arguments of every Lua C API call" OFF)
if(UIDATA_LUA_APICHECK)
  target_compile_definitions(uidata_lua51 PRIVATE LUA_USE_APICHECK)
  target_compile_options(uidata_lua51 PRIVATE -UNDEBUG)
endif()
if(NOT MSVC)
  # Lua's own arithmetic on int relies on wrapping (a table index of INT_MIN
  # minus one, for one); make that defined instead of undefined behaviour.
  target_compile_options(uidata_lua51 PRIVATE -fwrapv)
elseif(CMAKE_C_COMPILER_ID STREQUAL "Clang")
  # The same for clang-cl, in clang's own spelling.
  target_compile_options(uidata_lua51 PRIVATE /clang:-fwrapv)
endif()
if(UIDATA_SANITIZE)
  # Lua converts numbers to int with a plain cast (lua_number2int), also for
  # values out of the int range, on purpose; that is Lua's affair, not a fault
  # of the code that calls it.
  target_compile_options(uidata_lua51 PRIVATE -fno-sanitize=float-cast-overflow)
endif()
if(UNIX)
  # As Debian builds it: POSIX functions and C modules through dlopen. The C
  # API stays visible, so that a program that exports its symbols can load
  # C modules built against the system's Lua.
  target_compile_definitions(uidata_lua51 PRIVATE LUA_USE_POSIX LUA_USE_DLOPEN)
  target_link_libraries(uidata_lua51 PUBLIC ${CMAKE_DL_LIBS} m)
  set_target_properties(uidata_lua51 PROPERTIES C_VISIBILITY_PRESET default)
endif()

add_library(uidata::lua ALIAS uidata_lua51)
