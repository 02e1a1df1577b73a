# The toolchain's C++ runtime, linked as DLLs by every module of a process so
# that all of them share one: exceptions thrown in one DLL are caught in
# another, and std::string and CUIData objects built in one are destroyed in
# another. Next to every program of the build go copies of these DLLs and of
# norvane_base.dll, as they would sit next to the host's executable; the
# modules a program loads find them there.

set(UIDATA_MINGW_RUNTIME_DLLS "")
foreach(_uidata_dll IN ITEMS libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" "-print-file-name=${_uidata_dll}"
    OUTPUT_VARIABLE _uidata_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_uidata_path}" OR NOT EXISTS "${_uidata_path}")
    message(FATAL_ERROR "The toolchain has no ${_uidata_dll}")
  endif()
  get_filename_component(_uidata_path "${_uidata_path}" REALPATH)
  list(APPEND UIDATA_MINGW_RUNTIME_DLLS "${_uidata_path}")
endforeach()

add_link_options(-shared-libgcc)

# The programs of every directory below `directory`, into the variable `out`.
function(uidata_collect_programs directory out)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  set(programs "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND programs ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    uidata_collect_programs("${subdirectory}" below)
    list(APPEND programs ${below})
  endforeach()
  set(${out} ${programs} PARENT_SCOPE)
endfunction()

# Runs once every target is defined (deferred from the top directory). Every
# program depends on the copying, so that building any one program makes it
# runnable.
function(uidata_deploy_runtime)
  uidata_collect_programs("${CMAKE_SOURCE_DIR}" programs)
  set(commands "")
  foreach(program IN LISTS programs)
    list(APPEND commands
      COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:${program}>"
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different
        ${UIDATA_MINGW_RUNTIME_DLLS} "$<TARGET_FILE:norvane_base>" "$<TARGET_FILE_DIR:${program}>")
  endforeach()
  add_custom_target(uidata_runtime_dlls ${commands} VERBATIM
    COMMENT "Copying the runtime DLLs next to the programs")
  add_dependencies(uidata_runtime_dlls norvane_base)
  foreach(program IN LISTS programs)
    add_dependencies(${program} uidata_runtime_dlls)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL uidata_deploy_runtime)
