/* Declarations for the syntax-only macOS check: <wchar.h> of macOS x86-64. */
#ifndef ORRELIN_DARWIN_WCHAR_H
#define ORRELIN_DARWIN_WCHAR_H
#include <stddef.h>
#include <stdarg.h>
#include <stdio.h>
#include <time.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Converts and handles wide text, with the state of a multibyte conversion kept in an mbstate_t
   between calls. An all-zero mbstate_t is the initial state, and the long long member gives the
   bytes its alignment. */
typedef union { char __mbstate8[128]; long long _mbstateL; } mbstate_t;
typedef int wint_t;
#define WEOF ((wint_t)-1)
wchar_t *wcschr(const wchar_t *, wchar_t);
wchar_t *wcspbrk(const wchar_t *, const wchar_t *);
wchar_t *wcsrchr(const wchar_t *, wchar_t);
wchar_t *wcsstr(const wchar_t *, const wchar_t *);
wchar_t *wmemchr(const wchar_t *, wchar_t, size_t);
size_t wcslen(const wchar_t *);
int wcwidth(wchar_t);
int wcscmp(const wchar_t *, const wchar_t *);
int wcsncmp(const wchar_t *, const wchar_t *, size_t);
int wmemcmp(const wchar_t *, const wchar_t *, size_t);
wchar_t *wmemcpy(wchar_t *, const wchar_t *, size_t);
wchar_t *wmemmove(wchar_t *, const wchar_t *, size_t);
wchar_t *wmemset(wchar_t *, wchar_t, size_t);
size_t mbrlen(const char *, size_t, mbstate_t *);
/* Returns (size_t)-1 for an invalid sequence and (size_t)-2 for an incomplete one, so the result
   must be checked before it is used as a length. */
size_t mbrtowc(wchar_t *, const char *, size_t, mbstate_t *);
size_t wcrtomb(char *, wchar_t, mbstate_t *);
size_t mbsrtowcs(wchar_t *, const char **, size_t, mbstate_t *);
size_t wcsrtombs(char *, const wchar_t **, size_t, mbstate_t *);
int mbsinit(const mbstate_t *);
wint_t btowc(int);
int wctob(wint_t);
double wcstod(const wchar_t *, wchar_t **);
float wcstof(const wchar_t *, wchar_t **);
long double wcstold(const wchar_t *, wchar_t **);
long wcstol(const wchar_t *, wchar_t **, int);
long long wcstoll(const wchar_t *, wchar_t **, int);
unsigned long wcstoul(const wchar_t *, wchar_t **, int);
unsigned long long wcstoull(const wchar_t *, wchar_t **, int);
/* Returns a negative value when the text does not fit, unlike snprintf, which returns the length
   needed. */
int swprintf(wchar_t *, size_t, const wchar_t *, ...);
int vswprintf(wchar_t *, size_t, const wchar_t *, va_list);
#ifdef __cplusplus
}
#endif
#endif
