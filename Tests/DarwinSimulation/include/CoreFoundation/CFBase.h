/* The declarations' CFBase.h, with the ownership attributes emptied: they are clang's and only
 * annotate, and other compilers warn about attributes they do not know.
 *
 * GCC also refuses the SDK's form of a named enumeration with a fixed type after "typedef"
 * (`typedef CF_ENUM(CFIndex, CFNumberType) {...};`), which CFBase.h itself uses. So with GCC this
 * header declares the same things, with a CF_ENUM whose "typedef" goes to an unused name while
 * the enumeration is declared on its own (which makes the same type in C++), and the
 * declarations' own file is skipped. clang compiles the declarations' file as it is. */
#ifndef ORRELIN_DARWIN_SIMULATION_CFBASE_H
#define ORRELIN_DARWIN_SIMULATION_CFBASE_H
#if defined(__clang__)
#include "../../../DarwinDeclarations/CoreFoundation/CFBase.h"
#else
#define ORRELIN_DARWIN_CFBASE_H
#include <MacTypes.h>
#include <stdint.h>
#define CF_EXTERN_C_BEGIN extern "C" {
#define CF_EXTERN_C_END }
#define CF_EXPORT extern
#define __CF_ENUM_GET_MACRO(_1, _2, NAME, ...) NAME
#define __CF_NAMED_ENUM(_type, _name) int orrelin_unused_##_name; enum _name : _type
#define __CF_ANON_ENUM(_type) enum : _type
#define CF_ENUM(...) __CF_ENUM_GET_MACRO(__VA_ARGS__, __CF_NAMED_ENUM, __CF_ANON_ENUM, )(__VA_ARGS__)
#define CF_OPTIONS(_type, _name) _type _name; enum : _type
CF_EXTERN_C_BEGIN
typedef signed long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef const void *CFTypeRef;
typedef const struct __CFString *CFStringRef;
typedef struct __CFString *CFMutableStringRef;
typedef const struct __CFAllocator *CFAllocatorRef;
typedef CF_ENUM(CFIndex, CFComparisonResult){
    kCFCompareLessThan = -1L, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1};
CF_EXPORT const CFAllocatorRef kCFAllocatorDefault;
CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef cf);
CF_EXPORT CFTypeRef CFRetain(CFTypeRef cf);
CF_EXPORT void CFRelease(CFTypeRef cf);
CF_EXPORT Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CF_EXTERN_C_END
#endif
#undef CF_RETURNS_RETAINED
#define CF_RETURNS_RETAINED
#undef CF_RELEASES_ARGUMENT
#define CF_RELEASES_ARGUMENT
#endif
