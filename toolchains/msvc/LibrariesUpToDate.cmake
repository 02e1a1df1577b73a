# For a project that changes the toolchain's libraries as it builds (this one,
# whose tests check the runtime's static part), included from its top
# directory: every build brings UIDATA_MSVC_LIBRARIES_BUILD up to date first,
# and a program or DLL is linked again when a library of lib/x86 changed. The
# toolchain file itself builds them only when the project is configured.

set(_uidata_msvc_library_files "")
foreach(_uidata_name IN ITEMS msvcrt msvcprt oldnames kernel32)
  list(APPEND _uidata_msvc_library_files "${UIDATA_MSVC_LIBRARY_PATH}/${_uidata_name}.lib")
endforeach()
add_custom_target(uidata_msvc_libraries
  # A build of its own, not a part of this one's (make's jobs are this one's).
  COMMAND "${CMAKE_COMMAND}" -E env --unset=MAKEFLAGS "${CMAKE_COMMAND}" --build "${UIDATA_MSVC_LIBRARIES_BUILD}"
  BYPRODUCTS ${_uidata_msvc_library_files}
  COMMENT "The stand-in for Visual C++'s libraries" VERBATIM)

# Once every target is defined.
function(uidata_libraries_up_to_date)
  uidata_collect_targets("${CMAKE_SOURCE_DIR}" "EXECUTABLE;SHARED_LIBRARY;MODULE_LIBRARY" binaries)
  foreach(binary IN LISTS binaries)
    add_dependencies(${binary} uidata_msvc_libraries)
    set_property(TARGET ${binary} APPEND PROPERTY LINK_DEPENDS ${_uidata_msvc_library_files})
  endforeach()
endfunction()
cmake_language(DEFER CALL uidata_libraries_up_to_date)
