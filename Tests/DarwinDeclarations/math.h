/* Declarations for the syntax-only macOS check: the part of <math.h> that libc++ relies on. The
 * functions themselves are optional to libc++ (it declares them only if they exist). */
#ifndef ORRELIN_DARWIN_MATH_H
#define ORRELIN_DARWIN_MATH_H
#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5
#define FP_SUPERNORMAL 6
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("0x7fc00000")
typedef float float_t;
typedef double double_t;
#ifdef __cplusplus
extern "C" {
#endif
double fabs(double);
double floor(double);
double ceil(double);
double round(double);
double trunc(double);
double sqrt(double);
double pow(double, double);
double fmod(double, double);
double log(double);
double exp(double);
long lround(double);
long long llround(double);
double nearbyint(double);
double ldexp(double, int);
double frexp(double, int *);
#ifdef __cplusplus
}
#endif
#endif
