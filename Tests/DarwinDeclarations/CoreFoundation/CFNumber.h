/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#core-foundation
 * (CFNumber.h). */
#ifndef ORRELIN_DARWIN_CFNUMBER_H
#define ORRELIN_DARWIN_CFNUMBER_H
#include <CoreFoundation/CFBase.h>
/* Declares how to identify and read Core Foundation booleans and numbers: check the type ID of an
   untyped value first, then convert it with the matching getter. */
CF_EXTERN_C_BEGIN
typedef const struct __CFBoolean *CFBooleanRef;
typedef const struct __CFNumber *CFNumberRef;
typedef CF_ENUM(CFIndex, CFNumberType){
    /* kCFNumberMaxType repeats the value 16 of kCFNumberCGFloatType, so a switch cannot have a
       case for both. */
    kCFNumberSInt8Type = 1,      kCFNumberSInt16Type = 2,     kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,     kCFNumberFloat32Type = 5,    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,       kCFNumberShortType = 8,      kCFNumberIntType = 9,
    kCFNumberLongType = 10,      kCFNumberLongLongType = 11,  kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,    kCFNumberCFIndexType = 14,   kCFNumberNSIntegerType = 15,
    kCFNumberCGFloatType = 16,   kCFNumberMaxType = 16};
CF_EXPORT const CFBooleanRef kCFBooleanTrue;
CF_EXPORT const CFBooleanRef kCFBooleanFalse;
CF_EXPORT CFTypeID CFBooleanGetTypeID(void);
CF_EXPORT Boolean CFBooleanGetValue(CFBooleanRef boolean);
CF_EXPORT CFTypeID CFNumberGetTypeID(void);
CF_EXPORT CFNumberType CFNumberGetType(CFNumberRef number);
CF_EXPORT Boolean CFNumberIsFloatType(CFNumberRef number);
/* valuePtr must point to storage of the size theType names; a false result means the conversion
   was lossy or out of range. */
CF_EXPORT Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void *valuePtr);
CF_EXTERN_C_END
#endif
