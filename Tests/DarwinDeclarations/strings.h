/* Declarations for the syntax-only macOS check: <strings.h> (the case-blind comparisons). */
#ifndef ORRELIN_DARWIN_STRINGS_H
#define ORRELIN_DARWIN_STRINGS_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
int strcasecmp(const char *, const char *);
int strncasecmp(const char *, const char *, size_t);
#ifdef __cplusplus
}
#endif
#endif
