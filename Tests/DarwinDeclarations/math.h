/* Declarations for the syntax-only macOS check: the part of <math.h> that libc++ relies on, as
 * math(3) lists it: the C99 functions for each floating type. */
#ifndef ORRELIN_DARWIN_MATH_H
#define ORRELIN_DARWIN_MATH_H
/* Supplies the floating-point classes, special values, classification macros and C99 functions
   that the C++ library wraps in its own overloads. The macros go to compiler builtins that accept
   any floating type, while the functions are plain C and so need a separate name for each type: no
   suffix for double, f for float, l for long double. The three lists run in the same order, so a
   function added to one belongs in the other two as well. */
#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5
/* fpclassify passes only the five classes above to its builtin, so it never yields this one. */
#define FP_SUPERNORMAL 6
/* The builtins are constant expressions, so these values can be used in static initializers. */
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define INFINITY __builtin_inff()
/* A float, like INFINITY. It compares unequal even to itself, so test for it with isnan and not
   with ==. */
#define NAN __builtin_nanf("0x7fc00000")
/* The classification and comparison macros, as the C library defines them; libc++ replaces
 * each with overloads only where the macro exists. */
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, (x))
#define isfinite(x) __builtin_isfinite(x)
#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
/* Looks at the sign bit itself, so it is nonzero for -0.0, which x < 0 misses. */
#define signbit(x) __builtin_signbit(x)
/* Unlike the > operator, this and the comparisons below raise no invalid-operation exception for a
   quiet NaN; they just give false. */
#define isgreater(x, y) __builtin_isgreater((x), (y))
#define isgreaterequal(x, y) __builtin_isgreaterequal((x), (y))
#define isless(x, y) __builtin_isless((x), (y))
#define islessequal(x, y) __builtin_islessequal((x), (y))
/* False when either side is NaN, whereas x != y is true there. */
#define islessgreater(x, y) __builtin_islessgreater((x), (y))
/* True when at least one argument is NaN, the case in which the five comparisons above are all
   false. */
#define isunordered(x, y) __builtin_isunordered((x), (y))
/* float_t and double_t are the types in which arithmetic is evaluated; x86-64 works in each
   operand's own type, so neither is widened. */
typedef float float_t;
typedef double double_t;
#ifdef __cplusplus
extern "C" {
#endif
/* The C99 functions, each for double, float and long double: libc++ 14 names every one. */
double acos(double);
double asin(double);
double atan(double);
double cos(double);
double sin(double);
double tan(double);
double acosh(double);
double asinh(double);
double atanh(double);
double cosh(double);
double sinh(double);
double tanh(double);
double exp(double);
double exp2(double);
/* Keeps its precision for x near 0, where exp(x) - 1 would cancel most digits; log1p does the same
   for log(1 + x). */
double expm1(double);
double log(double);
double log10(double);
double log2(double);
double log1p(double);
double logb(double);
double fabs(double);
double cbrt(double);
double sqrt(double);
double erf(double);
double erfc(double);
/* The logarithm of the absolute value of gamma, so the sign of gamma is not in the result. */
double lgamma(double);
double tgamma(double);
double ceil(double);
double floor(double);
/* Rounds as rint does, in the current rounding mode, but without raising the inexact exception. */
double nearbyint(double);
double rint(double);
/* Halfway cases go away from zero whatever the rounding mode: round(2.5) is 3, while rint(2.5) is
   2 in the default mode. */
double round(double);
double trunc(double);
double atan2(double, double);
double pow(double, double);
double fmod(double, double);
double hypot(double, double);
/* Uses the quotient rounded to nearest, where fmod truncates it: for 5 and 3 this gives 5 - 2 * 3
   = -1, and fmod gives 2. */
double remainder(double, double);
double copysign(double, double);
double nextafter(double, double);
double fdim(double, double);
/* If just one argument is NaN, fmax and fmin return the other one. */
double fmax(double, double);
double fmin(double, double);
/* Computes x * y + z with a single rounding at the end. */
double fma(double, double, double);
double ldexp(double, int);
/* Splits a value into a fraction in [0.5, 1) and a power of two: 8.0 gives 0.5 and exponent 4.
   ldexp reverses it. */
double frexp(double, int *);
double modf(double, double *);
double scalbn(double, int);
double scalbln(double, long);
double remquo(double, double, int *);
/* The direction is long double in all three variants, so only the first argument and the result
   follow the suffix. */
double nexttoward(double, long double);
double nan(const char *);
int ilogb(double);
long lround(double);
long long llround(double);
long lrint(double);
long long llrint(double);
float acosf(float);
float asinf(float);
float atanf(float);
float cosf(float);
float sinf(float);
float tanf(float);
float acoshf(float);
float asinhf(float);
float atanhf(float);
float coshf(float);
float sinhf(float);
float tanhf(float);
float expf(float);
float exp2f(float);
float expm1f(float);
float logf(float);
float log10f(float);
float log2f(float);
float log1pf(float);
float logbf(float);
float fabsf(float);
float cbrtf(float);
float sqrtf(float);
float erff(float);
float erfcf(float);
float lgammaf(float);
float tgammaf(float);
float ceilf(float);
float floorf(float);
float nearbyintf(float);
float rintf(float);
float roundf(float);
float truncf(float);
float atan2f(float, float);
float powf(float, float);
float fmodf(float, float);
float hypotf(float, float);
float remainderf(float, float);
float copysignf(float, float);
float nextafterf(float, float);
float fdimf(float, float);
float fmaxf(float, float);
float fminf(float, float);
float fmaf(float, float, float);
float ldexpf(float, int);
float frexpf(float, int *);
float modff(float, float *);
float scalbnf(float, int);
float scalblnf(float, long);
float remquof(float, float, int *);
float nexttowardf(float, long double);
float nanf(const char *);
int ilogbf(float);
long lroundf(float);
long long llroundf(float);
long lrintf(float);
long long llrintf(float);
long double acosl(long double);
long double asinl(long double);
long double atanl(long double);
long double cosl(long double);
long double sinl(long double);
long double tanl(long double);
long double acoshl(long double);
long double asinhl(long double);
long double atanhl(long double);
long double coshl(long double);
long double sinhl(long double);
long double tanhl(long double);
long double expl(long double);
long double exp2l(long double);
long double expm1l(long double);
long double logl(long double);
long double log10l(long double);
long double log2l(long double);
long double log1pl(long double);
long double logbl(long double);
long double fabsl(long double);
long double cbrtl(long double);
long double sqrtl(long double);
long double erfl(long double);
long double erfcl(long double);
long double lgammal(long double);
long double tgammal(long double);
long double ceill(long double);
long double floorl(long double);
long double nearbyintl(long double);
long double rintl(long double);
long double roundl(long double);
long double truncl(long double);
long double atan2l(long double, long double);
long double powl(long double, long double);
long double fmodl(long double, long double);
long double hypotl(long double, long double);
long double remainderl(long double, long double);
long double copysignl(long double, long double);
long double nextafterl(long double, long double);
long double fdiml(long double, long double);
long double fmaxl(long double, long double);
long double fminl(long double, long double);
long double fmal(long double, long double, long double);
long double ldexpl(long double, int);
long double frexpl(long double, int *);
long double modfl(long double, long double *);
long double scalbnl(long double, int);
long double scalblnl(long double, long);
long double remquol(long double, long double, int *);
long double nexttowardl(long double, long double);
long double nanl(const char *);
int ilogbl(long double);
long lroundl(long double);
long long llroundl(long double);
long lrintl(long double);
long long llrintl(long double);
#ifdef __cplusplus
}
#endif
#endif
