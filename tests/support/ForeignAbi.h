#ifndef UIDATA_TESTS_SUPPORT_FOREIGNABI_H
#define UIDATA_TESTS_SUPPORT_FOREIGNABI_H

// What this build says of itself and of a module built for the other
// Windows C++ ABI (the fixture named by UIDATA_FOREIGN_ABI_FIXTURE, where the
// build has one: tests/fixtures/foreign_abi), as string literals for the
// tests' tables of expected lines.

// What uidata-host --version names besides the version.
#if defined(_MSC_VER)
#  define UIDATA_TEST_TARGET "32-bit Windows on x86, Microsoft C++ ABI"
#elif defined(__MINGW32__)
#  define UIDATA_TEST_TARGET "32-bit Windows on x86, MinGW C++ ABI"
#elif defined(__x86_64__)
#  define UIDATA_TEST_TARGET "64-bit Linux on x86-64, Itanium C++ ABI"
#else
#  define UIDATA_TEST_TARGET "Itanium C++ ABI"
#endif

// How a Windows host names a module of its other ABI.
#if defined(_MSC_VER)
#  define UIDATA_TEST_OTHER_ABI \
    "built for the MinGW C++ ABI; this host uses the Microsoft C++ ABI: build it with the win32-msvc kit"
#elif defined(__MINGW32__)
#  define UIDATA_TEST_OTHER_ABI \
    "built for the Microsoft C++ ABI; this host uses the MinGW C++ ABI: build it with the win32-mingw kit"
#endif

#endif
