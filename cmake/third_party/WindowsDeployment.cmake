# What the Windows builds share: next to every program of the build go copies
# of norvane_base.dll and of the runtime DLLs that the toolchain ships (none
# for the ones that Windows, or Wine, has itself), as they would sit next to
# the host's executable; the modules a program loads find them there.

include(UidataCollectTargets)

# Runs once every target is defined (deferred from the top directory). Every
# program depends on the copying, so that building any one program makes it
# runnable. The global property UIDATA_RUNTIME_DLLS names the toolchain's DLLs
# to copy: a property, since the deferred call runs in the top directory's
# scope, which does not see this project's variables when it is a subdirectory
# of another.
function(uidata_deploy_runtime)
  get_property(runtime GLOBAL PROPERTY UIDATA_RUNTIME_DLLS)
  uidata_collect_targets("${CMAKE_SOURCE_DIR}" EXECUTABLE programs)
  set(commands "")
  foreach(program IN LISTS programs)
    list(APPEND commands
      COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:${program}>"
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different
        ${runtime} "$<TARGET_FILE:norvane_base>" "$<TARGET_FILE_DIR:${program}>")
  endforeach()
  add_custom_target(uidata_runtime_dlls ${commands} VERBATIM
    COMMENT "Copying the runtime DLLs next to the programs")
  add_dependencies(uidata_runtime_dlls norvane_base)
  foreach(program IN LISTS programs)
    add_dependencies(${program} uidata_runtime_dlls)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL uidata_deploy_runtime)
