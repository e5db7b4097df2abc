/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#core-foundation
 * (CFDictionary.h). */
#ifndef ORRELIN_DARWIN_CFDICTIONARY_H
#define ORRELIN_DARWIN_CFDICTIONARY_H
#include <CoreFoundation/CFBase.h>
/* Declares read access to Core Foundation dictionaries; values obtained here are borrowed from the
   dictionary, so they must be retained to outlive it. */
CF_EXTERN_C_BEGIN
typedef const struct __CFDictionary *CFDictionaryRef;
typedef struct __CFDictionary *CFMutableDictionaryRef;
CF_EXPORT CFTypeID CFDictionaryGetTypeID(void);
CF_EXPORT CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
CF_EXPORT const void *CFDictionaryGetValue(CFDictionaryRef theDict, const void *key);
/* The Boolean result tells a missing key from a stored NULL, which CFDictionaryGetValue cannot do. */
CF_EXPORT Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void *key,
                                                const void **value);
CF_EXTERN_C_END
#endif
