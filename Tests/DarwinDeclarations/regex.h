/* Declarations for the syntax-only macOS check: <regex.h> of macOS, which GoogleTest's headers
 * use for their death-test patterns (regex_t's fields as macOS's, regoff_t as off_t). The flag
 * values are the BSD ones, unverified. */
#ifndef ORRELIN_DARWIN_REGEX_H
#define ORRELIN_DARWIN_REGEX_H
#include <stddef.h>
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef off_t regoff_t;
typedef struct {
    int re_magic;
    size_t re_nsub;
    const char *re_endp;
    struct re_guts *re_g;
} regex_t;
typedef struct {
    regoff_t rm_so;
    regoff_t rm_eo;
} regmatch_t;
#define REG_BASIC 0000
#define REG_EXTENDED 0001
#define REG_ICASE 0002
#define REG_NOSUB 0004
#define REG_NEWLINE 0010
int regcomp(regex_t *, const char *, int);
size_t regerror(int, const regex_t *, char *, size_t);
int regexec(const regex_t *, const char *, size_t, regmatch_t *, int);
void regfree(regex_t *);
#ifdef __cplusplus
}
#endif
#endif
