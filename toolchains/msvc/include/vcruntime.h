// The compiler-support macros that Microsoft's C++ library and C runtime
// headers expect from vcruntime.h, for clang in its Microsoft mode with Wine's
// C runtime headers. Each one has the value a 32-bit desktop build with /MD
// gives it, so that the library's headers lay classes out and import
// functions as Visual C++ does.
#pragma once
#ifndef UIDATA_MSVC_VCRUNTIME_H
#define UIDATA_MSVC_VCRUNTIME_H

#include <corecrt.h>  // Wine: __int64, _ACRTIMP, size_t, the SAL macros
#include <sal.h>
#include <vadefs.h>

// Preprocessing for the compiler itself (resource compilers see none of this).
#ifndef _STL_COMPILER_PREPROCESSOR
#  if defined(RC_INVOKED) || defined(__midl)
#    define _STL_COMPILER_PREPROCESSOR 0
#  else
#    define _STL_COMPILER_PREPROCESSOR 1
#  endif
#endif

// Structure packing of the runtime's own types.
#define _CRT_PACKING 8

#ifndef _HAS_EXCEPTIONS
#  define _HAS_EXCEPTIONS 1
#endif

// The C++ language level, from /std: (clang sets _MSVC_LANG as Visual C++ does).
#ifdef _MSVC_LANG
#  define _STL_LANG _MSVC_LANG
#elif defined(__cplusplus)
#  define _STL_LANG __cplusplus
#else
#  define _STL_LANG 0L
#endif
#ifndef _HAS_CXX17
#  define _HAS_CXX17 (_STL_LANG > 201402L)
#endif
#ifndef _HAS_CXX20
#  define _HAS_CXX20 (_HAS_CXX17 && _STL_LANG > 201703L)
#endif
#ifndef _HAS_CXX23
#  define _HAS_CXX23 (_HAS_CXX20 && _STL_LANG > 202002L)
#endif

#ifndef _HAS_NODISCARD
#  define _HAS_NODISCARD 1
#endif
#if _HAS_NODISCARD
#  define _NODISCARD [[nodiscard]]
#else
#  define _NODISCARD
#endif

// Functions and data of the runtime DLLs (/MD): vcruntime140 and msvcp140.
#ifndef _VCRTIMP
#  define _VCRTIMP __declspec(dllimport)
#endif
#ifndef _CRTIMP2
#  define _CRTIMP2 __declspec(dllimport)
#endif
#ifndef _CRTIMP
#  define _CRTIMP __declspec(dllimport)
#endif
#ifndef _MRTIMP2
#  define _MRTIMP2 __declspec(dllimport)
#endif
// Per-process data under the CLR only.
#define _PGLOBAL
// Parts of msvcp140 that newer versions moved into satellite DLLs; none is
// used here, they are declared only.
#define _CRT_SATELLITE_1 __declspec(dllimport)
#define _CRT_SATELLITE_2 __declspec(dllimport)
#define _CRT_SATELLITE_CODECVT_IDS __declspec(dllimport)
#define _CRT_SATELLITE_CODECVT_IDS_NOIMPORT

#define __CRTDECL __cdecl
// Calling conventions that differ only when compiling for the CLR.
#define __CLRCALL_OR_CDECL __cdecl
#define __CLRCALL_PURE_OR_CDECL __cdecl
#define __CLR_OR_THIS_CALL

#ifdef __cplusplus
#  define _CRT_BEGIN_C_HEADER extern "C" {
#  define _CRT_END_C_HEADER }
#else
#  define _CRT_BEGIN_C_HEADER
#  define _CRT_END_C_HEADER
#endif

#define _CRT_STRINGIZE_(x) #x
#define _CRT_STRINGIZE(x) _CRT_STRINGIZE_(x)
#define _CRT_WIDE_(s) L##s
#define _CRT_WIDE(s) _CRT_WIDE_(s)
#define _CRT_CONCATENATE_(a, b) a##b
#define _CRT_CONCATENATE(a, b) _CRT_CONCATENATE_(a, b)
#define _CRT_UNPARENTHESIZE_(...) __VA_ARGS__
#define _CRT_UNPARENTHESIZE(...) _CRT_UNPARENTHESIZE_ __VA_ARGS__
// The source file's name as a wide string, which Visual C++ predefines.
#ifndef __FILEW__
#  define __FILEW__ _CRT_WIDE(__FILE__)
#endif

// A bad argument to a library function ends the process, as Visual C++'s
// release runtime does (ucrtbase reports it and terminates).
#ifndef _CRT_SECURE_INVALID_PARAMETER
#  define _CRT_SECURE_INVALID_PARAMETER(expr) ::_invalid_parameter_noinfo_noreturn()
#endif
#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP __declspec(noreturn) void __cdecl _invalid_parameter_noinfo_noreturn(void);
#ifdef __cplusplus
}
#endif

// A desktop application, not a Store one (those define _CRT_APP).
#define _CRT_USE_WINAPI_FAMILY_DESKTOP_APP 1
#define _CRT_GUARDOVERFLOW

// SAL annotations the library uses and Wine's sal.h does not define; they
// only inform code analysis.
#ifndef _Analysis_assume_
#  define _Analysis_assume_(expr)
#endif
#ifndef _Pre_satisfies_
#  define _Pre_satisfies_(expr)
#endif
#ifndef _Post_satisfies_
#  define _Post_satisfies_(expr)
#endif
#ifndef _When_
#  define _When_(expr, annotations)
#endif
#ifndef _Ret_z_
#  define _Ret_z_
#endif

// The state of a multibyte conversion, as Microsoft's runtime lays it out
// (Wine's headers make mbstate_t an int; wchar.h here makes it this).
#ifndef _MBSTATET_DEFINED
#  define _MBSTATET_DEFINED
typedef struct _Mbstatet {
    unsigned long _Wchar;
    unsigned short _Byte;
    unsigned short _State;
} _Mbstatet;
#endif

#endif
