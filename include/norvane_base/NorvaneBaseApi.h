#ifndef NORVANE_BASE_API_H
#define NORVANE_BASE_API_H

// Marks the classes that the host's base library exports. Everything else in a
// module is hidden, so this is the library's whole binary surface.
#if defined(_WIN32)
#  if defined(NORVANE_BASE_BUILDING)
#    define NORVANE_BASE_API __declspec(dllexport)
#  else
#    define NORVANE_BASE_API __declspec(dllimport)
#  endif
#else
#  define NORVANE_BASE_API __attribute__((visibility("default")))
#endif

// Every public header of the kit puts its classes between these two: they
// are laid out as the kit's binaries were built, whatever packing the code
// that includes the header sets (/Zp, #pragma pack, -fpack-struct). The
// packing is the pointer's size, at which every member of these classes has
// its natural alignment; 8 would do for cl.exe, but for 32-bit Windows
// clang-cl ignores a packing larger than a pointer, and /Zp1 would then win.
#if defined(_WIN64) || defined(__LP64__)
#  define NORVANE_BASE_LAYOUT_BEGIN NORVANE_BASE_PRAGMA(pack(push, 8))
#else
#  define NORVANE_BASE_LAYOUT_BEGIN NORVANE_BASE_PRAGMA(pack(push, 4))
#endif
#define NORVANE_BASE_LAYOUT_END NORVANE_BASE_PRAGMA(pack(pop))

// A pragma written by a macro: cl.exe's own operator, or the standard one.
#if defined(_MSC_VER)
#  define NORVANE_BASE_PRAGMA(text) __pragma(text)
#else
#  define NORVANE_BASE_PRAGMA(text) _Pragma(#text)
#endif

#endif
