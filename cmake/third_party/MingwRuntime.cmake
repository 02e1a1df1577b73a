# The toolchain's C++ runtime, linked as DLLs by every module of a process so
# that all of them share one: exceptions thrown in one DLL are caught in
# another, and std::string and CUIData objects built in one are destroyed in
# another. libssp-0.dll holds the stack buffer checks (-fstack-protector-strong
# of the toolchain file). Copies of these DLLs go next to every program of the
# build (WindowsDeployment.cmake).

set(UIDATA_MINGW_RUNTIME_DLLS "")
foreach(_uidata_dll IN ITEMS libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll libssp-0.dll)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" "-print-file-name=${_uidata_dll}"
    OUTPUT_VARIABLE _uidata_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_uidata_path}" OR NOT EXISTS "${_uidata_path}")
    message(FATAL_ERROR "The toolchain has no ${_uidata_dll}")
  endif()
  get_filename_component(_uidata_path "${_uidata_path}" REALPATH)
  list(APPEND UIDATA_MINGW_RUNTIME_DLLS "${_uidata_path}")
endforeach()

set_property(GLOBAL PROPERTY UIDATA_RUNTIME_DLLS "${UIDATA_MINGW_RUNTIME_DLLS}")

add_link_options(-shared-libgcc)

include(${CMAKE_CURRENT_LIST_DIR}/WindowsDeployment.cmake)
