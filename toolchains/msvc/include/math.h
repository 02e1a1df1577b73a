// Wine's math.h, completed with what Microsoft's C++ library (cmath) expects
// of the C runtime's math.h: the long double functions (long double is
// double in Microsoft's ABI: those ucrtbase exports are declared, the others
// call the double function, as the runtime's own header does), a few float
// and double functions Wine omits, and the classification and comparison
// functions as C++ overloads instead of Wine's macros.
#pragma once
#include_next <math.h>

#ifdef __cplusplus
extern "C" {
#endif
// With these choices float and double expressions are taken to be evaluated in their own type,
// with no wider intermediate type.
typedef float float_t;
typedef double double_t;

_ACRTIMP double __cdecl erfc(double);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP double __cdecl fma(double, double, double);
_ACRTIMP float __cdecl fmaf(float, float, float);
// The argument of nan and nanf is a tag string for the NaN's payload, not a number to convert.
_ACRTIMP double __cdecl nan(const char*);
_ACRTIMP float __cdecl nanf(const char*);
// The direction argument is long double in both forms, so only the first argument and the result
// follow the suffix.
_ACRTIMP double __cdecl nexttoward(double, long double);
_ACRTIMP float __cdecl nexttowardf(float, long double);

// Each expansion ends in its own semicolon, so the lists below are written without any.
#define UIDATA_LONG_DOUBLE_1(name) _ACRTIMP long double __cdecl name(long double);
#define UIDATA_LONG_DOUBLE_2(name) _ACRTIMP long double __cdecl name(long double, long double);
// A name belongs in these lists only if the runtime DLL exports it, since a use of a missing one
// would fail at link time.
UIDATA_LONG_DOUBLE_1(acoshl) UIDATA_LONG_DOUBLE_1(asinhl) UIDATA_LONG_DOUBLE_1(atanhl) UIDATA_LONG_DOUBLE_1(cbrtl)
UIDATA_LONG_DOUBLE_1(erfl) UIDATA_LONG_DOUBLE_1(erfcl) UIDATA_LONG_DOUBLE_1(exp2l) UIDATA_LONG_DOUBLE_1(expm1l)
UIDATA_LONG_DOUBLE_1(lgammal) UIDATA_LONG_DOUBLE_1(log1pl) UIDATA_LONG_DOUBLE_1(log2l) UIDATA_LONG_DOUBLE_1(logbl)
UIDATA_LONG_DOUBLE_1(nearbyintl) UIDATA_LONG_DOUBLE_1(rintl) UIDATA_LONG_DOUBLE_1(roundl) UIDATA_LONG_DOUBLE_1(tgammal)
UIDATA_LONG_DOUBLE_1(truncl)
UIDATA_LONG_DOUBLE_2(copysignl) UIDATA_LONG_DOUBLE_2(fdiml) UIDATA_LONG_DOUBLE_2(fmaxl) UIDATA_LONG_DOUBLE_2(fminl)
UIDATA_LONG_DOUBLE_2(nextafterl) UIDATA_LONG_DOUBLE_2(nexttowardl) UIDATA_LONG_DOUBLE_2(remainderl)
#undef UIDATA_LONG_DOUBLE_1
#undef UIDATA_LONG_DOUBLE_2
_ACRTIMP long double __cdecl fmal(long double, long double, long double);
// From here on the signatures mix in other types, so they don't fit the two macros. ilogbl returns
// the binary exponent as an int, for example 3 for 8.0.
_ACRTIMP int __cdecl ilogbl(long double);
// The rint forms follow the current rounding mode, the round forms take halves away from zero: by
// default 2.5 gives 2 here and 3 from llroundl.
_ACRTIMP long long __cdecl llrintl(long double);
_ACRTIMP long long __cdecl llroundl(long double);
// long has 32 bits on Windows, so larger results need the ll forms above.
_ACRTIMP long __cdecl lrintl(long double);
_ACRTIMP long __cdecl lroundl(long double);
_ACRTIMP long double __cdecl nanl(const char*);
_ACRTIMP long double __cdecl remquol(long double, long double, int*);
_ACRTIMP long double __cdecl scalblnl(long double, long);
_ACRTIMP long double __cdecl scalbnl(long double, int);
#ifdef __cplusplus
}
#endif

// These are definitions, static inline so that each source file has its own copy and no import is
// needed. The cast to double loses nothing, because both types have the same representation.
#define UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(name, double_name) \
    static inline long double __cdecl name(long double x) { return double_name((double)x); }
#define UIDATA_LONG_DOUBLE_VIA_DOUBLE_2(name, double_name) \
    static inline long double __cdecl name(long double x, long double y) { return double_name((double)x, (double)y); }
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(acosl, acos) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(asinl, asin)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(atanl, atan) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(ceill, ceil)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(cosl, cos) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(coshl, cosh)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(expl, exp) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(fabsl, fabs)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(floorl, floor) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(log10l, log10)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(logl, log) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(sinl, sin)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(sinhl, sinh) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(sqrtl, sqrt)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(tanl, tan) UIDATA_LONG_DOUBLE_VIA_DOUBLE_1(tanhl, tanh)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_2(atan2l, atan2) UIDATA_LONG_DOUBLE_VIA_DOUBLE_2(fmodl, fmod)
UIDATA_LONG_DOUBLE_VIA_DOUBLE_2(hypotl, hypot) UIDATA_LONG_DOUBLE_VIA_DOUBLE_2(powl, pow)
#undef UIDATA_LONG_DOUBLE_VIA_DOUBLE_1
#undef UIDATA_LONG_DOUBLE_VIA_DOUBLE_2
static inline long double __cdecl frexpl(long double x, int* exponent) { return frexp((double)x, exponent); }
static inline long double __cdecl ldexpl(long double x, int exponent) { return ldexp((double)x, exponent); }
// Splits x into a whole part, stored through integral, and a fraction that is returned, both with
// the sign of x: -3.75 stores -3.0 and returns -0.75.
static inline long double __cdecl modfl(long double x, long double* integral) {
    // modf needs a double to write to: long double* is a different pointer type, even though the
    // sizes agree.
    double part;
    const double fraction = modf((double)x, &part);
    *integral = part;
    return fraction;
}

#ifdef __cplusplus
#undef fpclassify
#undef signbit
#undef isinf
#undef isnan
#undef isnormal
#undef isfinite
#undef isgreater
#undef isgreaterequal
#undef isless
#undef islessequal
#undef islessgreater
#undef isunordered

extern "C++" {
// float has its own classifier because widening changes the answer: 1e-40f is subnormal as a float
// but normal as a double.
inline int fpclassify(float x) noexcept { return _fdclass(x); }
inline int fpclassify(double x) noexcept { return _dclass(x); }
inline int fpclassify(long double x) noexcept { return _dclass(static_cast<double>(x)); }
// Reads the sign bit rather than comparing with zero, so -0.0 gives true.
inline bool signbit(float x) noexcept { return _fdsign(x) != 0; }
inline bool signbit(double x) noexcept { return _dsign(x) != 0; }
inline bool signbit(long double x) noexcept { return _dsign(static_cast<double>(x)) != 0; }

// Integers count as double.
template <class T, class = decltype(static_cast<double>(T{} + 0))>
inline int fpclassify(T x) noexcept { return _dclass(static_cast<double>(x)); }
// Without this template an integer argument would be ambiguous between the three overloads above.
// The unnamed parameter removes it from overload resolution for types that can't be added to 0 and
// converted to double.
template <class T, class = decltype(static_cast<double>(T{} + 0))>
inline bool signbit(T x) noexcept { return _dsign(static_cast<double>(x)) != 0; }

// The unqualified call picks the overload for T, so floats are classified as floats and integers
// go through the template.
template <class T> inline bool isinf(T x) noexcept { return fpclassify(x) == FP_INFINITE; }
template <class T> inline bool isnan(T x) noexcept { return fpclassify(x) == FP_NAN; }
template <class T> inline bool isnormal(T x) noexcept { return fpclassify(x) == FP_NORMAL; }
// The runtime's codes are zero or negative for zero, subnormal and normal values, and positive for
// infinity and NaN, so one comparison covers the three finite classes.
template <class T> inline bool isfinite(T x) noexcept { return fpclassify(x) <= 0; }

// Unlike the plain operators, the builtins raise no invalid floating-point exception for a quiet
// NaN. Two type parameters allow mixed arguments such as a float and a double.
template <class T, class U> inline bool isgreater(T x, U y) noexcept { return __builtin_isgreater(x, y); }
template <class T, class U> inline bool isgreaterequal(T x, U y) noexcept { return __builtin_isgreaterequal(x, y); }
template <class T, class U> inline bool isless(T x, U y) noexcept { return __builtin_isless(x, y); }
template <class T, class U> inline bool islessequal(T x, U y) noexcept { return __builtin_islessequal(x, y); }
// False when either argument is NaN, where x != y would be true.
template <class T, class U> inline bool islessgreater(T x, U y) noexcept { return __builtin_islessgreater(x, y); }
template <class T, class U> inline bool isunordered(T x, U y) noexcept { return __builtin_isunordered(x, y); }
}
#endif
