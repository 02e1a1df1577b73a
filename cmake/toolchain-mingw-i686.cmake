# Cross-build for 32-bit Windows with the mingw-w64 toolchain (posix threads
# model, so that std::thread and std::call_once work). Test programs run under
# Wine through the crosscompiling emulator.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(UIDATA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${UIDATA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${UIDATA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${UIDATA_MINGW_PREFIX}-windres)

# Libraries and packages come from the target's sysroot only.
set(CMAKE_FIND_ROOT_PATH /usr/${UIDATA_MINGW_PREFIX})
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-wine.cmake)
