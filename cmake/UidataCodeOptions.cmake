# uidata_product_code_options(TARGET...): the compile options of the product's
# own code, for the layers, norvane_base and the modules, and for everything
# that is measured against them (the benchmarks' floors and their libraries),
# so that a floor differs from ours only by its code. The optimisation is the
# build type's, the same for every target.
#
# Every such target also writes its compile commands, which the benchmarks'
# build compares (bench/CheckCodeOptions.cmake).
function(uidata_product_code_options)
  foreach(target IN LISTS ARGN)
    # Position-independent as a shared library's code, whatever links it (an
    # executable's objects would get -fPIE), and hidden but for what a
    # target exports by name.
    set_target_properties(${target} PROPERTIES
      POSITION_INDEPENDENT_CODE ON
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      EXPORT_COMPILE_COMMANDS ON)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      # Calls into the C and C++ libraries through the GOT directly instead of
      # a PLT stub: routing a request is mostly string compares in map
      # lookups, and a bag's lookups are a few such calls each (bench/README.md).
      target_compile_options(${target} PRIVATE -fno-plt)
    endif()
  endforeach()
endfunction()
