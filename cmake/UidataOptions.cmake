# Compiler settings shared by every target of the project.

# uidata_warnings: warning flags for the project's own code (not third-party code).
add_library(uidata_warnings INTERFACE)
if(MSVC)
  target_compile_options(uidata_warnings INTERFACE /W4 $<$<BOOL:${UIDATA_WERROR}>:/WX>)
else()
  target_compile_options(uidata_warnings INTERFACE -Wall -Wextra $<$<BOOL:${UIDATA_WERROR}>:-Werror>)
endif()

if(UIDATA_SANITIZE AND MSVC)
  message(FATAL_ERROR "UIDATA_SANITIZE takes GCC's and clang's -fsanitize= values; not for MSVC builds")
endif()
if(UIDATA_SANITIZE)
  # Sanitizers apply to everything linked into the process, so they are global.
  add_compile_options(-fsanitize=${UIDATA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${UIDATA_SANITIZE})
endif()

if(UIDATA_BUILD_FUZZERS)
  # Coverage feedback for libFuzzer from every target (clang only); the fuzz
  # programs themselves link the fuzzer's main with -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The Windows builds ship RelWithDebInfo (cmake/base-presets.json): every DLL
# and program with its debug information, at the release optimisation. In
# the Microsoft mode CMake's RelWithDebInfo inlines only what is declared
# inline (/Ob1); ours inlines as Release does (/Ob2), with Visual C++ and
# clang-cl alike: on the 32-bit target, under Wine, routing is 2-3.5% faster
# per delivery with it, ScriptValueToJson 7-14% and PushJsonToScript 2-12%.
# MinGW keeps RelWithDebInfo's -O2: -O3 routes 3-6% slower per delivery
# (with 8 and 64 handlers), for 10% on PushJsonToScript's arrays. Set here,
# not in the cache, so that a build tree configured before keeps no /Ob1.
# The test kit_windows_binaries reads the optimisation off the build's
# compile commands.
if(MSVC)
  foreach(_uidata_language IN ITEMS C CXX)
    string(REGEX REPLACE "(^| )[-/]Ob[0-3]( |$)" "\\1/Ob2\\2" CMAKE_${_uidata_language}_FLAGS_RELWITHDEBINFO
      "${CMAKE_${_uidata_language}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "MSVC")
  # Visual C++ itself, as in a Visual Studio build of the source package. Its
  # defaults already give stack cookies (/GS), SafeSEH, ASLR and NX; Control
  # Flow Guard and a PDB in every configuration, named without the build
  # machine's folder, are asked for here, as the clang-cl toolchain does.
  # /DEBUG turns off the removal and folding of unused functions: a release
  # configuration asks for them again.
  add_compile_options(/guard:cf /Zi)
  add_link_options(/guard:cf /DEBUG /PDBALTPATH:%_PDB% "$<$<NOT:$<CONFIG:Debug>>:/OPT:REF;/OPT:ICF;/INCREMENTAL:NO>")
endif()
