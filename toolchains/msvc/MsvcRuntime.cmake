# The runtime of the Microsoft-ABI build (toolchain-clang-cl-i686.cmake),
# linked by every program and DLL as Visual C++ links it with /MD:
#   - the runtime DLLs ucrtbase (the C runtime), vcruntime140 (exceptions,
#     type information) and msvcp140 (the C++ library's compiled part),
#     through import libraries made at build time from the export tables of
#     Wine's builds of them (MsvcImportLibrary.cmake); kernel32 and ntdll
#     (for the compiler's helpers, 64-bit division and stack probes, which
#     Visual C++ links statically and Windows' ntdll.dll exports) through
#     import libraries made the same way, kernel32's __stdcall names with
#     the argument sizes that mingw-w64's import library of it gives;
#   - the small static part: entry points, atexit, operator new and delete,
#     type_info, thread-safe statics, the TLS directory, the /GS cookie, the
#     load configuration (runtime/, uidata_msvc_runtime);
#   - a few separately compiled parts of Microsoft's C++ library
#     (uidata_msvc_stl).
# The modules share the one C runtime heap and the one exception mechanism of
# these DLLs, as a host built with Visual C++ and its modules do.

set(UIDATA_MINGW_KERNEL32 "/usr/i686-w64-mingw32/lib/libkernel32.a" CACHE FILEPATH
  "mingw-w64's import library of kernel32, whose symbols give the argument sizes of its __stdcall functions")
if(NOT EXISTS "${UIDATA_MINGW_KERNEL32}")
  message(FATAL_ERROR "No kernel32 import library at UIDATA_MINGW_KERNEL32 (${UIDATA_MINGW_KERNEL32}); "
    "mingw-w64-i686-dev installs it")
endif()

set(_uidata_import_dir "${CMAKE_BINARY_DIR}/third_party/import")
set(UIDATA_MSVC_IMPORT_LIBRARIES "")
foreach(_uidata_dll IN ITEMS vcruntime140 ucrtbase msvcp140 ntdll kernel32)
  set(_uidata_dll_path "${UIDATA_WINE_DLL_DIR}/${_uidata_dll}.dll")
  if(NOT EXISTS "${_uidata_dll_path}")
    message(FATAL_ERROR "No ${_uidata_dll}.dll in UIDATA_WINE_DLL_DIR (${UIDATA_WINE_DLL_DIR}); wine32 installs it")
  endif()
  set(_uidata_lib "${_uidata_import_dir}/${_uidata_dll}.lib")
  set(_uidata_stdcall_from "")
  set(_uidata_stdcall "")
  if(_uidata_dll STREQUAL "kernel32")
    set(_uidata_stdcall_from "${UIDATA_MINGW_KERNEL32}")
    set(_uidata_stdcall "-DSTDCALL_FROM=${UIDATA_MINGW_KERNEL32}" "-DNM=${CMAKE_NM}")
  endif()
  add_custom_command(OUTPUT "${_uidata_lib}"
    COMMAND "${CMAKE_COMMAND}" "-DDLL=${_uidata_dll_path}" "-DDEF=${_uidata_import_dir}/${_uidata_dll}.def"
      "-DLIB=${_uidata_lib}" "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DDLLTOOL=${UIDATA_DLLTOOL}" ${_uidata_stdcall}
      -P "${CMAKE_CURRENT_LIST_DIR}/MsvcImportLibrary.cmake"
    DEPENDS "${_uidata_dll_path}" ${_uidata_stdcall_from} "${CMAKE_CURRENT_LIST_DIR}/MsvcImportLibrary.cmake"
    COMMENT "Import library of ${_uidata_dll}.dll" VERBATIM)
  list(APPEND UIDATA_MSVC_IMPORT_LIBRARIES "${_uidata_lib}")
endforeach()
add_custom_target(uidata_msvc_import_libraries DEPENDS ${UIDATA_MSVC_IMPORT_LIBRARIES})

set(_uidata_runtime_dir "${CMAKE_CURRENT_LIST_DIR}/runtime")
add_library(uidata_msvc_runtime STATIC
  "${_uidata_runtime_dir}/DllEntry.cpp"
  "${_uidata_runtime_dir}/DllMain.cpp"
  "${_uidata_runtime_dir}/ExeEntry.cpp"
  "${_uidata_runtime_dir}/Float.cpp"
  "${_uidata_runtime_dir}/LoadConfig.cpp"
  "${_uidata_runtime_dir}/New.cpp"
  "${_uidata_runtime_dir}/SecurityCookie.cpp"
  "${_uidata_runtime_dir}/Startup.cpp"
  "${_uidata_runtime_dir}/ThreadSafeStatics.cpp"
  "${_uidata_runtime_dir}/Tls.cpp"
  "${_uidata_runtime_dir}/TypeInfo.cpp")
target_link_libraries(uidata_msvc_runtime PRIVATE $<BUILD_INTERFACE:uidata_warnings>)

# The separately compiled parts of Microsoft's C++ library that Wine's
# msvcp140 lacks (it has the exports of an older version) or that Visual
# C++ links statically: std::filesystem's system calls, the messages of
# std::system_category, the registry of locale facets. Compiled from the
# library's own sources, with stl/ for the one runtime-source
# header they include; Windows 10 is the system they are built for.
add_library(uidata_msvc_stl STATIC
  "${UIDATA_MSVC_STL_DIR}/stl/src/filesystem.cpp"
  "${UIDATA_MSVC_STL_DIR}/stl/src/locale0_implib.cpp"
  "${UIDATA_MSVC_STL_DIR}/stl/src/syserror_import_lib.cpp")
target_compile_options(uidata_msvc_stl PRIVATE "-imsvc${CMAKE_CURRENT_LIST_DIR}/stl")
target_compile_definitions(uidata_msvc_stl PRIVATE _WIN32_WINNT=0x0A00)

# uidata_msvc_libraries: all of it, linked into each program and DLL of the
# build (deferred: once every target is defined).
# The kit installs them all (cmake/UidataInstall.cmake), the import libraries
# in its lib/.
add_library(uidata_msvc_libraries INTERFACE)
target_link_libraries(uidata_msvc_libraries INTERFACE uidata_msvc_runtime uidata_msvc_stl)
foreach(_uidata_lib IN LISTS UIDATA_MSVC_IMPORT_LIBRARIES)
  get_filename_component(_uidata_name "${_uidata_lib}" NAME)
  target_link_libraries(uidata_msvc_libraries INTERFACE
    "$<BUILD_INTERFACE:${_uidata_lib}>" "$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/lib/${_uidata_name}>")
endforeach()
add_dependencies(uidata_msvc_libraries uidata_msvc_import_libraries)
# No default libraries of the platform (kernel32.lib user32.lib ...), also in
# a build tree configured before the toolchain file said so.
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")

function(uidata_link_msvc_runtime)
  uidata_collect_targets("${CMAKE_SOURCE_DIR}" "EXECUTABLE;SHARED_LIBRARY;MODULE_LIBRARY" binaries)
  foreach(binary IN LISTS binaries)
    target_link_libraries(${binary} PRIVATE uidata_msvc_libraries)
  endforeach()
endfunction()

# The runtime DLLs are Windows' own (Wine's): nothing to copy but norvane_base.dll.
set_property(GLOBAL PROPERTY UIDATA_RUNTIME_DLLS "")
include(third_party/WindowsDeployment)
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL uidata_link_msvc_runtime)
