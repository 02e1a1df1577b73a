# Loaded by CMake after its own defaults for the compiler and the platform
# (CMAKE_USER_MAKE_RULES_OVERRIDE of toolchain-clang-cl-i686.cmake), before
# they go into the cache. CMake links Debug and RelWithDebInfo with
# /debug /INCREMENTAL; the toolchain file links every configuration with
# /DEBUG and none incrementally (lld-link never does, and with /OPT:REF it
# warns of an /INCREMENTAL that it ignores).
foreach(_uidata_kind IN ITEMS EXE SHARED MODULE)
  foreach(_uidata_config IN ITEMS DEBUG RELWITHDEBINFO)
    set(_uidata_flags "CMAKE_${_uidata_kind}_LINKER_FLAGS_${_uidata_config}_INIT")
    string(REGEX REPLACE " */(debug|INCREMENTAL(:YES)?)( |$)" " " ${_uidata_flags} "${${_uidata_flags}}")
  endforeach()
endforeach()
