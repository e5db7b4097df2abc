/* Declarations for the syntax-only macOS check: <nl_types.h>, message catalogues (libc++'s
 * <locale> names them). */
#ifndef ORRELIN_DARWIN_NL_TYPES_H
#define ORRELIN_DARWIN_NL_TYPES_H
#ifdef __cplusplus
extern "C" {
#endif
typedef struct __nl_cat_d *nl_catd;
typedef int nl_item;
#define NL_CAT_LOCALE 1
nl_catd catopen(const char *, int);
char *catgets(nl_catd, int, int, const char *);
int catclose(nl_catd);
#ifdef __cplusplus
}
#endif
#endif
