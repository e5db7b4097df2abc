/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#core-foundation
 * (CFString.h). */
#ifndef ORRELIN_DARWIN_CFSTRING_H
#define ORRELIN_DARWIN_CFSTRING_H
#include <CoreFoundation/CFBase.h>
/* Declares creating Core Foundation strings from C strings and reading them back as bytes in a
   chosen encoding. */
CF_EXTERN_C_BEGIN
typedef UInt32 CFStringEncoding;
typedef CF_ENUM(CFStringEncoding, CFStringBuiltInEncodings){
    kCFStringEncodingASCII = 0x0600, kCFStringEncodingUTF8 = 0x08000100};
CF_EXPORT CFTypeID CFStringGetTypeID(void);
CF_EXPORT CFIndex CFStringGetLength(CFStringRef theString);
/* The result leaves out the terminating NUL, so a buffer for CFStringGetCString needs one byte
   more. */
CF_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
CF_EXPORT Boolean CFStringGetCString(CFStringRef theString, char *buffer, CFIndex bufferSize,
                                     CFStringEncoding encoding);
/* May return NULL even for a valid string, so callers need CFStringGetCString as a fallback. */
CF_EXPORT const char *CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr,
                                                CFStringEncoding encoding);
/* The adjacent empty literals make anything but a string literal a compile error. */
#define CFSTR(cStr) ((CFStringRef)__builtin___CFStringMakeConstantString("" cStr ""))
CF_EXTERN_C_END
#endif
