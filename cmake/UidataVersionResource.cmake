# Every DLL and program of this project's Windows builds carries a version
# resource, which Windows shows in a file's properties and a host can read
# (GetFileVersionInfo): the product and its version (the project's), the
# original file name, and the C++ ABI it was built for in the description,
# since a module of one ABI cannot serve a host of the other. Added to every
# DLL and program target once all are defined; the resource compiler is
# llvm-rc for the Microsoft ABI and windres for MinGW.
include(UidataCollectTargets)
include(UidataCxxAbi)

uidata_cxx_abi(UIDATA_RC_ABI)

# uidata_add_version_resource(TARGET): TARGET's resource, from version.rc.in.
function(uidata_add_version_resource target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(UIDATA_RC_FILE_TYPE 0x1)  # VFT_APP
  else()
    set(UIDATA_RC_FILE_TYPE 0x2)  # VFT_DLL
  endif()
  set(UIDATA_RC_TARGET ${target})
  set(UIDATA_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  set(UIDATA_RC_DESCRIPTION "${target} (${UIDATA_RC_ABI})")
  set(UIDATA_RC_PRODUCT "${PROJECT_NAME}")
  set(UIDATA_RC_VERSION "${PROJECT_VERSION}")
  set(UIDATA_RC_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  file(READ "${PROJECT_SOURCE_DIR}/cmake/version.rc.in" template)
  string(CONFIGURE "${template}" resource @ONLY)
  # The file name is known once the build is generated.
  set(file "${PROJECT_BINARY_DIR}/version-resources/${target}.rc")
  file(GENERATE OUTPUT "${file}" CONTENT "${resource}")
  target_sources(${target} PRIVATE "${file}")
endfunction()

function(uidata_add_version_resources)
  uidata_collect_targets("${PROJECT_SOURCE_DIR}" "EXECUTABLE;SHARED_LIBRARY;MODULE_LIBRARY" binaries)
  foreach(binary IN LISTS binaries)
    uidata_add_version_resource(${binary})
  endforeach()
endfunction()
cmake_language(DEFER CALL uidata_add_version_resources)
