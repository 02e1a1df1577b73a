#ifndef UIDATA_PLATFORM_COMPILER_H
#define UIDATA_PLATFORM_COMPILER_H

// Compiler-specific attributes behind macros, so that the code that uses them
// stays compiler-neutral. Each expands to nothing where the compiler has no
// such attribute.

// Inlines every call a function makes, where the compiler allows it. For the
// few hot paths whose cost is mostly calls of small library functions: the
// routing of a request spends its time in map lookups.
#if defined(__GNUC__) || defined(__clang__)
#  define UIDATA_FLATTEN __attribute__((flatten))
#else
#  define UIDATA_FLATTEN
#endif

// Declares a function inline and inlines it wherever it is called, for the
// small function at the heart of a loop that a compiler would otherwise
// call: the 32-bit Windows builds keep such functions out of line at -O2
// and /Ob2 alike. (__forceinline implies inline; naming both is a warning.)
#if defined(__GNUC__) || defined(__clang__)
#  define UIDATA_ALWAYS_INLINE __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#  define UIDATA_ALWAYS_INLINE __forceinline
#else
#  define UIDATA_ALWAYS_INLINE inline
#endif

// Keeps a function out of line, also out of a UIDATA_FLATTEN function: for
// the cold paths of a hot one, which would otherwise grow it.
#if defined(__GNUC__) || defined(__clang__)
#  define UIDATA_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#  define UIDATA_NOINLINE __declspec(noinline)
#else
#  define UIDATA_NOINLINE
#endif

// UIDATA_NOINLINE where GCC compiles for 32-bit x86, nothing elsewhere: for
// a function with tree walks of its own that a UIDATA_FLATTEN function calls.
// With eight registers, GCC keeps a walk inlined into a big function partly
// in memory, storing and reloading at every step; called, the walk has the
// registers to itself. Where there are more registers, inlined pays.
#if defined(__GNUC__) && !defined(__clang__) && defined(__i386__)
#  define UIDATA_NOINLINE_ON_GCC_X86 UIDATA_NOINLINE
#else
#  define UIDATA_NOINLINE_ON_GCC_X86
#endif

// Defined when the build runs under AddressSanitizer (GCC says so with a
// macro, clang through __has_feature), for code that tells it about memory
// it manages itself.
#if defined(__SANITIZE_ADDRESS__)
#  define UIDATA_UNDER_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define UIDATA_UNDER_ASAN 1
#  endif
#endif

#endif
