/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#core-foundation
 * (CFArray.h). */
#ifndef ORRELIN_DARWIN_CFARRAY_H
#define ORRELIN_DARWIN_CFARRAY_H
#include <CoreFoundation/CFBase.h>
CF_EXTERN_C_BEGIN
typedef const struct __CFArray *CFArrayRef;
CF_EXPORT CFTypeID CFArrayGetTypeID(void);
CF_EXPORT CFIndex CFArrayGetCount(CFArrayRef theArray);
CF_EXPORT const void *CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);
CF_EXTERN_C_END
#endif
