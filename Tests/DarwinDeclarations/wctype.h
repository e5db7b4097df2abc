/* Declarations for the syntax-only macOS check: <wctype.h>. */
#ifndef ORRELIN_DARWIN_WCTYPE_H
#define ORRELIN_DARWIN_WCTYPE_H
#include <ctype.h>
#include <wchar.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Tests and maps wide characters, passed as wint_t so that WEOF is a valid argument too. */
typedef unsigned long wctype_t;
typedef int wctrans_t;
int iswalnum(wint_t);
int iswalpha(wint_t);
int iswblank(wint_t);
int iswcntrl(wint_t);
int iswdigit(wint_t);
int iswgraph(wint_t);
int iswlower(wint_t);
int iswprint(wint_t);
int iswpunct(wint_t);
int iswspace(wint_t);
int iswupper(wint_t);
int iswxdigit(wint_t);
int iswctype(wint_t, wctype_t);
/* Looks a class up by name for iswctype, and gives 0 for a name the locale does not know. */
wctype_t wctype(const char *);
wint_t towlower(wint_t);
wint_t towupper(wint_t);
wint_t towctrans(wint_t, wctrans_t);
wctrans_t wctrans(const char *);
#ifdef __cplusplus
}
#endif
#endif
