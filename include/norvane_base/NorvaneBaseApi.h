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

#endif
