/* Declarations for the syntax-only macOS check: the one dyld call the monitor makes, as the
 * dyld(3) manual page gives it. It copies the main executable's path into `buf` and returns 0;
 * when `*bufsize` is too small it returns -1 and sets `*bufsize` to the size needed. */
#ifndef ORRELIN_DARWIN_MACH_O_DYLD_H
#define ORRELIN_DARWIN_MACH_O_DYLD_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
int _NSGetExecutablePath(char *buf, uint32_t *bufsize);
#ifdef __cplusplus
}
#endif
#endif
