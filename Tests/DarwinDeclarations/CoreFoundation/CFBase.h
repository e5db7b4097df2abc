/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#core-foundation
 * (CFBase.h). */
#ifndef ORRELIN_DARWIN_CFBASE_H
#define ORRELIN_DARWIN_CFBASE_H
#include <MacTypes.h>
#include <stdint.h>
#ifdef __cplusplus
#define CF_EXTERN_C_BEGIN extern "C" {
#define CF_EXTERN_C_END }
#else
#define CF_EXTERN_C_BEGIN
#define CF_EXTERN_C_END
#endif
#define CF_EXPORT extern
/* These declarations are compiled by clang for the macOS syntax check, and by GCC for the
 * simulated Mac on Linux, so what only clang knows is spelt here once, for both. */
/* CF_ENUM(type, name) declares a named enumeration with a fixed type; CF_ENUM(type) an anonymous
 * one. The SDK writes the named one after "typedef" (`typedef CF_ENUM(CFIndex, CFNumberType)
 * {...};`), which clang accepts; GCC refuses an opaque enumeration after "typedef", so there the
 * "typedef" goes to an unused name and the enumeration is declared on its own, which in C++
 * makes the same type. */
#define __CF_ENUM_GET_MACRO(_1, _2, NAME, ...) NAME
#if defined(__clang__)
#define __CF_NAMED_ENUM(_type, _name) enum _name : _type _name; enum _name : _type
#else
#define __CF_NAMED_ENUM(_type, _name) int __cf_unused_typedef_##_name; enum _name : _type
#endif
#define __CF_ANON_ENUM(_type) enum : _type
#define CF_ENUM(...) __CF_ENUM_GET_MACRO(__VA_ARGS__, __CF_NAMED_ENUM, __CF_ANON_ENUM, )(__VA_ARGS__)
#ifdef __cplusplus
#define CF_OPTIONS(_type, _name) _type _name; enum : _type
#else
#define CF_OPTIONS(_type, _name) enum _name : _type _name; enum _name : _type
#endif
/* The ownership attributes only annotate (they never change a type); a compiler that does not
 * know them, and would warn about them, gets nothing. */
#if defined(__has_attribute)
#if __has_attribute(cf_returns_retained)
#define CF_RETURNS_RETAINED __attribute__((cf_returns_retained))
#endif
#if __has_attribute(cf_consumed)
#define CF_RELEASES_ARGUMENT __attribute__((cf_consumed))
#endif
#endif
#ifndef CF_RETURNS_RETAINED
#define CF_RETURNS_RETAINED
#endif
#ifndef CF_RELEASES_ARGUMENT
#define CF_RELEASES_ARGUMENT
#endif
/* The nullability qualifiers are clang's; elsewhere they are empty, as the SDK's CFBase.h makes
 * them for compilers without the feature. */
#if !defined(__clang__)
#ifndef _Nullable
#define _Nullable
#endif
#ifndef _Nonnull
#define _Nonnull
#endif
#endif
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
