# Cross-build for 32-bit Windows in the Microsoft C++ ABI, the way a Visual
# C++ host application is built: clang in its Microsoft mode (clang-cl),
# Microsoft's C++ standard library, Wine's C runtime and Windows headers, and
# lld-link; /MD against the runtime DLLs ucrtbase, vcruntime140 and msvcp140.
# Test programs run under Wine.
#
# This file stands in for a Visual C++ installation. What Visual C++ would
# give and no open package has, it brings itself: compatibility headers
# (include/) and a folder shaped like Visual C++'s lib/x86, with the libraries
# that every Visual C++ object names as its default libraries (msvcrt.lib,
# msvcprt.lib, oldnames.lib) and kernel32.lib, built from libraries/ before the
# project is configured. A project built with it links as with Visual C++:
# default libraries honoured, nothing else named.
#
# Microsoft's library is unpacked at UIDATA_MSVC_STL_DIR (default: the build
# tree's third_party/msvc-stl; scripts/test-windows-msvc.sh unpacks it there),
# the folder that holds stl/inc. The Windows kit of this build installs this
# file for its users, who name their own unpacked copy.

set(CMAKE_SYSTEM_NAME Windows)
# The project's build asks whether it is built with this stand-in (its tests
# of the runtime's static part, the kit's) rather than with Visual C++.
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
  message(FATAL_ERROR "No Microsoft C++ standard library at UIDATA_MSVC_STL_DIR (${UIDATA_MSVC_STL_DIR}): "
    "unpack Microsoft's STL (the archive msvc-stl-60decd0d.tar.xz) and name the folder that holds stl/inc")
endif()
set(UIDATA_WINE_INCLUDE_DIR "/usr/include/wine/wine" CACHE PATH "Wine's headers (libwine-dev): msvcrt/ and windows/")
set(UIDATA_WINE_DLL_DIR "/usr/lib/i386-linux-gnu/wine/i386-windows" CACHE PATH
  "Wine's 32-bit PE DLLs, whose export tables give the import libraries")

# The toolchain's own files: beside this file in the source tree, in msvc/
# beside it in the kit.
set(_uidata_toolchain_dir "${CMAKE_CURRENT_LIST_DIR}")
if(NOT EXISTS "${_uidata_toolchain_dir}/libraries")
  set(_uidata_toolchain_dir "${CMAKE_CURRENT_LIST_DIR}/msvc")
endif()

# Visual C++'s lib/x86: UIDATA_MSVC_LIB_DIR names a folder that holds its
# libraries (the stand-in that another build tree made, say); when it is
# empty, the stand-in is built in this build tree (UIDATA_MSVC_LIBRARIES_BUILD,
# which a project may rebuild when its sources change), at each configuration
# of the top project. Its own build and the compiler checks build nothing.
set(UIDATA_MSVC_LIB_DIR "" CACHE PATH
  "A folder shaped like Visual C++'s lib/x86 (msvcrt.lib, msvcprt.lib, oldnames.lib, kernel32.lib); empty: built here")
get_property(_uidata_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(UIDATA_MSVC_LIB_DIR)
  set(UIDATA_MSVC_LIBRARY_PATH "${UIDATA_MSVC_LIB_DIR}")
elseif(NOT _uidata_in_try_compile AND NOT UIDATA_MSVC_BUILDING_LIBRARIES)
  set(UIDATA_MSVC_LIBRARY_PATH "${CMAKE_BINARY_DIR}/msvc-libraries/lib/x86")
  set(UIDATA_MSVC_LIBRARIES_BUILD "${CMAKE_BINARY_DIR}/msvc-libraries/build")
  set(_uidata_toolchain_file "${CMAKE_CURRENT_LIST_FILE}")
  include("${_uidata_toolchain_dir}/BuildLibraries.cmake")
endif()
# The compiler checks of a configuration (try_compile) see the same places.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UIDATA_MSVC_STL_DIR UIDATA_WINE_INCLUDE_DIR UIDATA_LLVM_SUFFIX
  UIDATA_MSVC_LIBRARY_PATH)

# Headers, in this order: our compatibility headers for what Visual C++'s own
# compiler-support headers would give, Microsoft's C++ library, Wine's C
# runtime and Windows headers. Visual C++ 2022 (17.2) is the version
# emulated, the one this library's version was made with.
set(_uidata_compat_dir "${_uidata_toolchain_dir}/include")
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
# The libraries of lib/x86 are found by their names, as the objects name
# them; no manifest. The table of safe exception handlers (/safeseh: every
# object must say that it lists its handlers) and Control Flow Guard's
# tables, both named by the load configuration in msvcrt.lib; ASLR and NX are
# lld-link's defaults. A PDB for every configuration, which the module's
# debug directory names without the build machine's folder
# (/PDBALTPATH:%_PDB%); unused and identical functions folded away as without
# /DEBUG, except in Debug. MsvcLinkFlags.cmake takes CMake's own
# /debug /INCREMENTAL out.
set(_uidata_link_flags "/manifest:no /safeseh /guard:cf /DEBUG /PDBALTPATH:%_PDB% /INCREMENTAL:NO"
  "/libpath:${UIDATA_MSVC_LIBRARY_PATH}")
list(JOIN _uidata_link_flags " " _uidata_link_flags)
foreach(_uidata_kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${_uidata_kind}_LINKER_FLAGS_INIT "${_uidata_link_flags}")
  foreach(_uidata_config IN ITEMS RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_${_uidata_kind}_LINKER_FLAGS_${_uidata_config}_INIT "/OPT:REF /OPT:ICF")
  endforeach()
endforeach()
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${_uidata_toolchain_dir}/MsvcLinkFlags.cmake")
# The flags are the build tree's from its first configuration on: a tree
# first configured with another library folder (or by an older toolchain,
# with none, or without the hardening) would link with the wrong libraries,
# or none, or unhardened. (The libraries' own build links nothing.)
if(DEFINED CACHE{CMAKE_SHARED_LINKER_FLAGS} AND NOT _uidata_in_try_compile AND NOT UIDATA_MSVC_BUILDING_LIBRARIES)
  string(FIND " $CACHE{CMAKE_SHARED_LINKER_FLAGS} " " ${_uidata_link_flags} " _uidata_found)
  if(_uidata_found EQUAL -1)
    message(FATAL_ERROR "This build tree's linker flags (CMAKE_SHARED_LINKER_FLAGS: $CACHE{CMAKE_SHARED_LINKER_FLAGS}) "
      "are not the toolchain's (${_uidata_link_flags}): configure it afresh (cmake --fresh, "
      "or an empty build folder)")
  endif()
endif()
# Of the Windows SDK's import libraries that Visual C++ links by default, the
# stand-in has kernel32.lib.
set(CMAKE_C_STANDARD_LIBRARIES "kernel32.lib" CACHE STRING "Libraries linked by every C program and DLL")
set(CMAKE_CXX_STANDARD_LIBRARIES "kernel32.lib" CACHE STRING "Libraries linked by every C++ program and DLL")
if(UIDATA_MSVC_BUILDING_LIBRARIES)
  # The libraries' own build has none to link with: its checks compile only.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
endif()

# Wine as the test programs' emulator: cmake/ of the source tree, or beside
# this file in the kit.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/toolchain-wine.cmake")
  include("${CMAKE_CURRENT_LIST_DIR}/toolchain-wine.cmake")
else()
  include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/toolchain-wine.cmake")
endif()
