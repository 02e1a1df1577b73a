# Cross-build for 32-bit Windows with the mingw-w64 toolchain (posix threads
# model, so that std::thread and std::call_once work). Test programs run under
# Wine through the crosscompiling emulator.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(UIDATA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${UIDATA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${UIDATA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${UIDATA_MINGW_PREFIX}-windres)

# Libraries and packages come from the target's sysroot only; programs
# (code generators, objdump) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${UIDATA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build run under Wine, in the build tree's own 32-bit prefix
# (scripts/test-windows.sh creates it) and without Wine's desktop integration,
# so that nothing outside the build tree is used or changed.
find_program(UIDATA_WINE NAMES wine)
if(UIDATA_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
    "WINEARCH=win32;WINEDEBUG=-all;WINEDLLOVERRIDES=winemenubuilder.exe=d;${UIDATA_WINE}")
endif()
