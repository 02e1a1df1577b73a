# What the toolchain files of the Windows cross builds share (included by
# toolchain-mingw-i686.cmake and toolchain-clang-cl-i686.cmake, and installed
# beside them in the kits).

# Libraries, headers and packages come from the target's tree only (the
# toolchain file names it in CMAKE_FIND_ROOT_PATH, if it has one); programs
# (code generators, objdump) from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build run under Wine, in the build tree's own 32-bit prefix
# (scripts/test-windows.sh and test-windows-msvc.sh create it) and without
# Wine's desktop integration, so that nothing outside the build tree is used
# or changed.
find_program(UIDATA_WINE NAMES wine)
if(UIDATA_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
    "WINEARCH=win32;WINEDEBUG=-all;WINEDLLOVERRIDES=winemenubuilder.exe=d;${UIDATA_WINE}")
endif()
