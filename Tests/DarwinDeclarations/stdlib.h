/* Declarations for the syntax-only macOS check: the C standard library as libc++ and our
 * sources use it on macOS (x86-64, LP64). Not a copy of the SDK header. */
#ifndef ORRELIN_DARWIN_STDLIB_H
#define ORRELIN_DARWIN_STDLIB_H
#include <stddef.h>
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Declares the general C library: memory, process exit, environment, number parsing, sorting and
   searching, multibyte text and temporary files. The three result records pair quotient and
   remainder for div, ldiv and lldiv. */
typedef struct { int quot; int rem; } div_t;
typedef struct { long quot; long rem; } ldiv_t;
typedef struct { long long quot; long long rem; } lldiv_t;
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 0x7fffffff
#define MB_CUR_MAX 1
void *malloc(size_t);
void *calloc(size_t, size_t);
/* On failure returns null and leaves the old block allocated, so keep the old pointer until the
   result is checked. */
void *realloc(void *, size_t);
void free(void *);
void *aligned_alloc(size_t, size_t);
/* Returns an error number instead of setting errno. The alignment must be a power of two and a
   multiple of sizeof(void *). */
int posix_memalign(void **, size_t, size_t);
/* The attribute tells the compiler that control does not come back, so code after the call needs
   no return value. */
void abort(void) __attribute__((__noreturn__));
void exit(int) __attribute__((__noreturn__));
void _Exit(int) __attribute__((__noreturn__));
/* Runs the at_quick_exit handlers but not those from atexit. */
void quick_exit(int) __attribute__((__noreturn__));
int atexit(void (*)(void));
int at_quick_exit(void (*)(void));
char *getenv(const char *);
int getloadavg(double loadavg[], int nelem); /* docs/platform/macos.md#load-averages */
int setenv(const char *, const char *, int);
int unsetenv(const char *);
int system(const char *);
int abs(int);
long labs(long);
long long llabs(long long);
div_t div(int, int);
ldiv_t ldiv(long, long);
lldiv_t lldiv(long long, long long);
double atof(const char *);
int atoi(const char *);
long atol(const char *);
long long atoll(const char *);
double strtod(const char *, char **);
float strtof(const char *, char **);
long double strtold(const char *, char **);
/* Stores where parsing stopped through the second argument, which lets callers detect empty or
   trailing input; atoi and its kin cannot report that. */
long strtol(const char *, char **, int);
long long strtoll(const char *, char **, int);
unsigned long strtoul(const char *, char **, int);
unsigned long long strtoull(const char *, char **, int);
int rand(void);
void srand(unsigned);
void *bsearch(const void *, const void *, size_t, size_t, int (*)(const void *, const void *));
void qsort(void *, size_t, size_t, int (*)(const void *, const void *));
int mblen(const char *, size_t);
int mbtowc(wchar_t *, const char *, size_t);
int wctomb(char *, wchar_t);
size_t mbstowcs(wchar_t *, const char *, size_t);
size_t wcstombs(char *, const wchar_t *, size_t);
/* With a null second argument the result is allocated, and the caller frees it. */
char *realpath(const char *, char *);
/* Overwrites the trailing X characters of its argument with the chosen name, so a string literal
   must not be passed. */
int mkstemp(char *);
int mkostemp(char *, int);
#ifdef __cplusplus
}
#endif
#endif
