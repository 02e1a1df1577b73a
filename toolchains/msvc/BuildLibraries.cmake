# Included by the toolchain file: builds the stand-in for Visual C++'s
# lib/x86 (libraries/) in the build tree UIDATA_MSVC_LIBRARIES_BUILD, its
# libraries in UIDATA_MSVC_LIBRARY_PATH, with the toolchain file
# (_uidata_toolchain_file) and the settings it was given. Configured once and
# brought up to date at each configuration; a failure fails the
# configuration, with the build's output.

set(_uidata_arguments "-DCMAKE_TOOLCHAIN_FILE=${_uidata_toolchain_file}" -DUIDATA_MSVC_BUILDING_LIBRARIES=ON
  -DCMAKE_BUILD_TYPE=Release "-DUIDATA_MSVC_LIB_DIR=${UIDATA_MSVC_LIBRARY_PATH}")
foreach(_uidata_setting IN ITEMS CMAKE_MAKE_PROGRAM UIDATA_MSVC_STL_DIR UIDATA_WINE_INCLUDE_DIR UIDATA_WINE_DLL_DIR
    UIDATA_LLVM_SUFFIX UIDATA_MINGW_KERNEL32 UIDATA_WERROR)
  if(DEFINED ${_uidata_setting})
    list(APPEND _uidata_arguments "-D${_uidata_setting}=${${_uidata_setting}}")
  endif()
endforeach()

if(NOT EXISTS "${UIDATA_MSVC_LIBRARIES_BUILD}/CMakeCache.txt")
  message(STATUS "Building the stand-in for Visual C++'s libraries in ${UIDATA_MSVC_LIBRARIES_BUILD}")
endif()
foreach(_uidata_step IN ITEMS configure build)
  if(_uidata_step STREQUAL "configure")
    set(_uidata_command -S "${_uidata_toolchain_dir}/libraries" -B "${UIDATA_MSVC_LIBRARIES_BUILD}"
      -G "${CMAKE_GENERATOR}" ${_uidata_arguments})
  else()
    set(_uidata_command --build "${UIDATA_MSVC_LIBRARIES_BUILD}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" ${_uidata_command}
    OUTPUT_VARIABLE _uidata_output ERROR_VARIABLE _uidata_output RESULT_VARIABLE _uidata_status)
  if(NOT _uidata_status EQUAL 0)
    message(FATAL_ERROR "The stand-in for Visual C++'s libraries did not ${_uidata_step} "
      "(${UIDATA_MSVC_LIBRARIES_BUILD}):\n${_uidata_output}")
  endif()
endforeach()
