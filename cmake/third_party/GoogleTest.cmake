# GoogleTest and GoogleMock for the target, compiled from the sources that
# Debian's googletest package installs. Defines GTest::gtest, GTest::gtest_main,
# GTest::gmock and GTest::gmock_main, the names the system package's
# configuration gives them.

uidata_third_party_source(UIDATA_GOOGLETEST_SOURCE_DIR googletest "/usr/src/googletest"
  "GoogleTest source tree for the target build")
if(NOT EXISTS "${UIDATA_GOOGLETEST_SOURCE_DIR}/googletest/src/gtest-all.cc")
  message(FATAL_ERROR "No GoogleTest source tree at UIDATA_GOOGLETEST_SOURCE_DIR "
    "(${UIDATA_GOOGLETEST_SOURCE_DIR}); the googletest package installs one")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# With MSVC, the C runtime DLL that the project's own targets use, and
# Windows' threads (a cross build's compile-only checks cannot tell that
# there are no pthreads).
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
if(MSVC)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory("${UIDATA_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/third_party/googletest"
  EXCLUDE_FROM_ALL)
