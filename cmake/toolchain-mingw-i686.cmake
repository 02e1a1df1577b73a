# Cross-build for 32-bit Windows with the mingw-w64 toolchain (posix threads
# model, so that std::thread and std::call_once work). Test programs run under
# Wine through the crosscompiling emulator.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(UIDATA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${UIDATA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${UIDATA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${UIDATA_MINGW_PREFIX}-windres)

# Hardened as Visual C++ builds by default: stack buffer checks (gcc links
# libssp-0.dll for them, which ships with the other runtime DLLs), programs
# and DLLs that load at a random address (ASLR; 32-bit images have no high
# entropy variant) and whose data the processor does not execute (NX).
set(CMAKE_C_FLAGS_INIT "-fstack-protector-strong")
set(CMAKE_CXX_FLAGS_INIT "-fstack-protector-strong")
foreach(_uidata_kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${_uidata_kind}_LINKER_FLAGS_INIT "-Wl,--dynamicbase -Wl,--nxcompat")
endforeach()

# Libraries and packages come from the target's sysroot only.
set(CMAKE_FIND_ROOT_PATH /usr/${UIDATA_MINGW_PREFIX})
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-wine.cmake)
