/* Declarations for the syntax-only macOS check: <xlocale.h>, the per-thread locales that libc++
 * uses on Apple platforms. */
#ifndef ORRELIN_DARWIN_XLOCALE_H
#define ORRELIN_DARWIN_XLOCALE_H
#include <locale.h>
#include <stddef.h>
#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Passes a locale to each call as a handle, so text can be read and written under one locale
   without changing that of the process. */
typedef struct _xlocale *locale_t;
/* The six category bits together: 1 + 2 + 4 + 8 + 16 + 32 = 63. */
#define LC_ALL_MASK 0x3f
#define LC_COLLATE_MASK 1
#define LC_CTYPE_MASK 2
#define LC_MESSAGES_MASK 4
#define LC_MONETARY_MASK 8
#define LC_NUMERIC_MASK 16
#define LC_TIME_MASK 32
/* A marker value for uselocale, not a pointer to follow. */
#define LC_GLOBAL_LOCALE ((locale_t)-1)
locale_t newlocale(int, const char *, locale_t);
locale_t duplocale(locale_t);
void freelocale(locale_t);
/* Returns the locale that was in use before, which a caller keeps to restore it; a null argument
   changes nothing. */
locale_t uselocale(locale_t);
struct lconv *localeconv_l(locale_t);
size_t __mb_cur_max_l(locale_t);
#define MB_CUR_MAX_L(x) (__mb_cur_max_l(x))
int isdigit_l(int, locale_t);
int wcwidth_l(wchar_t, locale_t);
int isxdigit_l(int, locale_t);
double strtod_l(const char *, char **, locale_t);
float strtof_l(const char *, char **, locale_t);
long double strtold_l(const char *, char **, locale_t);
long long strtoll_l(const char *, char **, int, locale_t);
unsigned long long strtoull_l(const char *, char **, int, locale_t);
/* The locale comes before the format here, as the variable arguments must be last. */
int snprintf_l(char *, size_t, locale_t, const char *, ...);
int sscanf_l(const char *, locale_t, const char *, ...);
int asprintf_l(char **, locale_t, const char *, ...);
size_t strftime_l(char *, size_t, const char *, const struct tm *, locale_t);
#ifdef __cplusplus
}
#endif
#endif
