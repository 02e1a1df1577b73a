# Cross-build for 32-bit Windows in the Microsoft C++ ABI, the way a Visual
# C++ host application is built: clang in its Microsoft mode (clang-cl),
# Microsoft's C++ standard library, Wine's C runtime and Windows headers, and
# lld-link; /MD against the runtime DLLs ucrtbase, vcruntime140 and msvcp140
# (MsvcRuntime.cmake beside this file makes their import libraries and
# builds the part of the runtime that Visual C++ links statically, from
# runtime/). Test programs run under Wine.
#
# Microsoft's library is unpacked at UIDATA_MSVC_STL_DIR (default: the build
# tree's third_party/msvc-stl; scripts/test-windows-msvc.sh unpacks it there),
# the folder that holds stl/inc. The Windows kit of this build installs this
# file for its users, who name their own unpacked copy.

set(CMAKE_SYSTEM_NAME Windows)
# The project builds the runtime's static part and the import libraries of
# Wine's runtime DLLs itself (MsvcRuntime.cmake beside this file), instead
# of taking those of a Visual C++ installation.
set(UIDATA_MSVC_WINE_RUNTIME ON)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(UIDATA_LLVM_SUFFIX "-14" CACHE STRING "Suffix of the LLVM tools' names (clang-cl-14, lld-link-14, ...)")
set(CMAKE_C_COMPILER clang-cl${UIDATA_LLVM_SUFFIX})
set(CMAKE_CXX_COMPILER clang-cl${UIDATA_LLVM_SUFFIX})
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER lld-link${UIDATA_LLVM_SUFFIX})
set(CMAKE_AR llvm-lib${UIDATA_LLVM_SUFFIX})
set(CMAKE_RC_COMPILER llvm-rc${UIDATA_LLVM_SUFFIX})
set(CMAKE_MT llvm-mt${UIDATA_LLVM_SUFFIX})
set(CMAKE_OBJDUMP llvm-objdump${UIDATA_LLVM_SUFFIX})
set(UIDATA_DLLTOOL llvm-dlltool${UIDATA_LLVM_SUFFIX})

if(NOT UIDATA_MSVC_STL_DIR)
  set(UIDATA_MSVC_STL_DIR "${CMAKE_BINARY_DIR}/third_party/msvc-stl")
endif()
set(UIDATA_MSVC_STL_DIR "${UIDATA_MSVC_STL_DIR}" CACHE PATH "Microsoft's C++ standard library (the folder holding stl/inc)")
if(NOT EXISTS "${UIDATA_MSVC_STL_DIR}/stl/inc/yvals_core.h")
  message(FATAL_ERROR "No Microsoft C++ standard library at UIDATA_MSVC_STL_DIR (${UIDATA_MSVC_STL_DIR}); "
    "scripts/test-windows-msvc.sh unpacks it there")
endif()
set(UIDATA_WINE_INCLUDE_DIR "/usr/include/wine/wine" CACHE PATH "Wine's headers (libwine-dev): msvcrt/ and windows/")
set(UIDATA_WINE_DLL_DIR "/usr/lib/i386-linux-gnu/wine/i386-windows" CACHE PATH
  "Wine's 32-bit PE DLLs, whose export tables give the import libraries")
# The compiler checks of a configuration (try_compile) see the same places.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UIDATA_MSVC_STL_DIR UIDATA_WINE_INCLUDE_DIR UIDATA_LLVM_SUFFIX)

# Headers, in this order: our compatibility headers for what Visual C++'s own
# compiler-support headers would give, Microsoft's C++ library, Wine's C
# runtime and Windows headers. Visual C++ 2022 (17.2) is the version
# emulated, the one this library's version was made with.
# The compatibility headers: include/ beside this file in the source tree, or
# msvc/include beside it in the kit.
set(_uidata_compat_dir "${CMAKE_CURRENT_LIST_DIR}/include")
if(NOT EXISTS "${_uidata_compat_dir}/vcruntime.h")
  set(_uidata_compat_dir "${CMAKE_CURRENT_LIST_DIR}/msvc/include")
endif()
# WINE_UNICODE_NATIVE: WCHAR is wchar_t, as on Windows (Wine's headers make
# it char16_t otherwise). _USE_STD_VECTOR_ALGORITHMS=0: the library's own
# code for std::reverse, std::find ... instead of the vectorised functions
# of Visual C++'s static runtime, which this build does not have.
# Hardened as Visual C++ builds by default, and more: stack buffer checks
# (/GS), Control Flow Guard's checks of calls through pointers (/guard:cf);
# debug information in every configuration, in the objects (/Z7; clang-cl's
# /Zi is the same), which the linker collects into each module's PDB.
set(_uidata_msvc_flags
  "-fms-compatibility-version=19.32 /GS /guard:cf /Z7 -D_ALLOW_COMPILER_AND_STL_VERSION_MISMATCH"
  "-DWINE_UNICODE_NATIVE -D_USE_STD_VECTOR_ALGORITHMS=0"
  "-imsvc ${_uidata_compat_dir}"
  "-imsvc ${UIDATA_MSVC_STL_DIR}/stl/inc"
  "-imsvc ${UIDATA_WINE_INCLUDE_DIR}/msvcrt"
  "-imsvc ${UIDATA_WINE_INCLUDE_DIR}/windows")
list(JOIN _uidata_msvc_flags " " _uidata_msvc_flags)
set(CMAKE_C_FLAGS_INIT "${_uidata_msvc_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_uidata_msvc_flags}")
# /MD in every configuration: the runtime DLLs of Visual C++'s debug
# configuration (ucrtbased, msvcp140d) are not Wine's.
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)
# No default libraries (the runtime's are named explicitly), no manifest.
# The table of safe exception handlers (/safeseh: every object must say that
# it lists its handlers), Control Flow Guard's tables, both named by the
# load configuration of the runtime's static part; ASLR and NX are lld-link's
# defaults. A PDB for every configuration, which the module's debug
# directory names without the build machine's folder (/PDBALTPATH:%_PDB%);
# unused and identical functions folded away as without /DEBUG, except in
# Debug. MsvcLinkFlags.cmake takes CMake's own /debug /INCREMENTAL out.
foreach(_uidata_kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${_uidata_kind}_LINKER_FLAGS_INIT
    "/nodefaultlib /manifest:no /safeseh /guard:cf /DEBUG /PDBALTPATH:%_PDB% /INCREMENTAL:NO")
  foreach(_uidata_config IN ITEMS RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_${_uidata_kind}_LINKER_FLAGS_${_uidata_config}_INIT "/OPT:REF /OPT:ICF")
  endforeach()
endforeach()
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/MsvcLinkFlags.cmake")
# Nor the platform's default libraries (kernel32.lib user32.lib ...): the
# project, or the kit's uidata_plugin::msvc_runtime, names the runtime.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked by every C program and DLL")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked by every C++ program and DLL")
# Checks compile only: linking needs the runtime that the project builds.
# So no check can find out by linking that Windows has no pthreads.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
foreach(_uidata_check IN ITEMS CMAKE_HAVE_LIBC_PTHREAD CMAKE_HAVE_PTHREADS_CREATE CMAKE_HAVE_PTHREAD_CREATE)
  set(${_uidata_check} "" CACHE INTERNAL "Windows has no pthreads")
endforeach()

# Wine as the test programs' emulator: cmake/ of the source tree, or beside
# this file in the kit.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/toolchain-wine.cmake")
  include("${CMAKE_CURRENT_LIST_DIR}/toolchain-wine.cmake")
else()
  include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/toolchain-wine.cmake")
endif()
