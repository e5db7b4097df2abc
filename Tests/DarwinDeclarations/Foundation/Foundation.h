/* Declarations for the syntax-only macOS check: the Foundation classes and methods our
 * Objective-C++ sources call. The classes, methods and constants of docs/platform/macos.md
 * (#foundation, #volumes, #bundle, #app-group, #app-nap) come first, as Apple's documentation
 * gives them. The NSObject, NSString, NSNumber, NSArray and NSDictionary basics after them are
 * not listed one by one there: they are the long-standing core of Foundation (allocation,
 * counting and indexing collections, reading numbers), declared here as Apple documents them and
 * marked unverified. */
#ifndef ORRELIN_DARWIN_FOUNDATION_H
#define ORRELIN_DARWIN_FOUNDATION_H
#include <CoreFoundation/CoreFoundation.h>
#include <objc/objc.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

/* Declares the part of Foundation used for strings and collections, mounted volumes, shared
   containers, bundle and process information, activities and timers. NSFileManager yields NSURL
   objects, whose resource values come back in a dictionary under the NSURLResourceKey constants.
   NSDictionary and NSArray support both subscripts and for-in loops through the methods declared
   here. Fallible calls report failure through a nil or NO result, with details in the NSError
   out-parameter. Pointers are nonnull unless marked otherwise. */
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double NSTimeInterval;
/* The first half completes the caller's typedef with an opaque enumeration of fixed width; the
   second reopens the same enumeration, so the braces after the macro become its body. */
#define NS_ENUM(_type, _name) enum _name : _type _name; enum _name : _type
#ifdef __cplusplus
/* In C++ the name becomes a plain integer type and the constants go into an anonymous enumeration.
   Combining two flags with | gives an integer, which would not convert back to a named enumeration
   without a cast. */
#define NS_OPTIONS(_type, _name) _type _name; enum : _type
#else
/* C converts integers to enumerations implicitly, so here the options can keep a named type. */
#define NS_OPTIONS(_type, _name) enum _name : _type _name; enum _name : _type
#endif
#define NS_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define NS_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
/* The linkage string is unconditional, so code using this macro must be compiled as C++ or
   Objective-C++. */
#define FOUNDATION_EXPORT extern "C"
/* Tells ARC that the result points into the receiver, so the receiver's lifetime is extended while
   the pointer is in use. */
#define NS_RETURNS_INNER_POINTER __attribute__((objc_returns_inner_pointer))

NS_ASSUME_NONNULL_BEGIN

@class NSString, NSURL, NSError, NSArray<ObjectType>, NSDictionary<KeyType, ObjectType>, NSData;

/* --- Unverified basics ------------------------------------------------------------------ */
@protocol NSObject
@end
__attribute__((objc_root_class))
@interface NSObject <NSObject>
+ (instancetype)alloc;
+ (instancetype)new;
- (instancetype)init;
+ (Class)class;
- (BOOL)isKindOfClass:(Class)aClass;
@end

typedef struct {
    /* Starts at zero for a new loop; the collection then uses it to remember its position between
       calls. */
    unsigned long state;
    /* Points to the current batch, which may be the caller's buffer or the collection's own
       storage; the items are not retained. */
    id __unsafe_unretained _Nullable *_Nullable itemsPtr;
    /* The for-in loop compares the value found here between items and raises an exception if the
       collection was changed meanwhile. */
    unsigned long *_Nullable mutationsPtr;
    unsigned long extra[5];
} NSFastEnumerationState;

/* The compiler turns a for-in loop into repeated calls of this method, each returning the size of
   the next batch, until one returns 0. */
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState *)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
@property (readonly) NSUInteger count;
- (ObjectType)objectAtIndex:(NSUInteger)index;
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)idx;
+ (instancetype)arrayWithObjects:(const ObjectType _Nonnull[_Nonnull])objects count:(NSUInteger)cnt;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject <NSFastEnumeration>
@property (readonly) NSUInteger count;
- (nullable ObjectType)objectForKey:(KeyType)aKey;
- (nullable ObjectType)objectForKeyedSubscript:(KeyType)key;
@end

@interface NSNumber : NSObject
@property (readonly) long long longLongValue;
/* Any nonzero number reads as YES. */
@property (readonly) BOOL boolValue;
@end

/* --- <Foundation/NSString.h>, <Foundation/NSObjCRuntime.h> --------------------------------- */
typedef NS_ENUM(NSInteger, NSComparisonResult){NSOrderedAscending = -1L, NSOrderedSame,
                                               NSOrderedDescending};

@interface NSString : NSObject
- (NSComparisonResult)localizedStandardCompare:(NSString *)string;
/* The bytes belong to the string or its autorelease context, so copy them if they must outlast it. */
@property (nullable, readonly) const char *UTF8String NS_RETURNS_INNER_POINTER;
+ (nullable instancetype)stringWithUTF8String:(const char *)nullTerminatedCString;
@end

/* --- <Foundation/NSError.h> --------------------------------------------------------------- */
@interface NSError : NSObject
@property (readonly, copy) NSString *localizedDescription;
@end

/* --- <Foundation/NSURL.h> ----------------------------------------------------------------- */
typedef NSString *NSURLResourceKey;
/* These keys are passed to resourceValuesForKeys:error: and then used to look up the results in
   the dictionary it returns; a value the volume does not supply is absent. */
FOUNDATION_EXPORT NSURLResourceKey const NSURLVolumeNameKey;
FOUNDATION_EXPORT NSURLResourceKey const NSURLVolumeTotalCapacityKey;
FOUNDATION_EXPORT NSURLResourceKey const NSURLVolumeAvailableCapacityForImportantUsageKey;
FOUNDATION_EXPORT NSURLResourceKey const NSURLVolumeIsBrowsableKey;

@interface NSURL : NSObject
- (nullable NSDictionary<NSURLResourceKey, id> *)resourceValuesForKeys:(NSArray<NSURLResourceKey> *)keys
                                                                 error:(NSError **)error;
/* Nil when the URL has no path that can be represented, so check it before converting to a C
   string. */
@property (nullable, readonly, copy) NSString *path;
@property (nullable, readonly, copy) NSString *lastPathComponent;
@property (nullable, readonly, copy) NSString *pathExtension;
- (nullable NSURL *)URLByAppendingPathComponent:(NSString *)pathComponent;
@property (nullable, readonly, copy) NSURL *URLByDeletingLastPathComponent;
+ (NSURL *)fileURLWithPath:(NSString *)path;
@end

/* --- <Foundation/NSFileManager.h> --------------------------------------------------------- */
typedef NS_OPTIONS(NSUInteger, NSVolumeEnumerationOptions){
    /* The options are separate bits, 2 and 4, so both together make 6. */
    NSVolumeEnumerationSkipHiddenVolumes = 1UL << 1,
    NSVolumeEnumerationProduceFileReferenceURLs = 1UL << 2};
typedef NSString *NSFileAttributeKey;

@interface NSFileManager : NSObject
@property (class, readonly, strong) NSFileManager *defaultManager;
- (nullable NSArray<NSURL *> *)
    mountedVolumeURLsIncludingResourceValuesForKeys:(nullable NSArray<NSURLResourceKey> *)propertyKeys
                                            options:(NSVolumeEnumerationOptions)options;
- (nullable NSURL *)containerURLForSecurityApplicationGroupIdentifier:(NSString *)groupIdentifier;
- (BOOL)createDirectoryAtURL:(NSURL *)url
    withIntermediateDirectories:(BOOL)createIntermediates
                     attributes:(nullable NSDictionary<NSFileAttributeKey, id> *)attributes
                          error:(NSError **)error;
@end

/* --- <Foundation/NSBundle.h> -------------------------------------------------------------- */
@interface NSBundle : NSObject
@property (class, readonly, strong) NSBundle *mainBundle;
/* Nil when the bundle has no identifier in its information dictionary, as with a bare command-line
   executable. */
@property (nullable, readonly, copy) NSString *bundleIdentifier;
@property (readonly, copy) NSString *bundlePath;
@property (readonly, copy) NSURL *bundleURL;
- (nullable id)objectForInfoDictionaryKey:(NSString *)key;
@end

/* --- <Foundation/NSProcessInfo.h> --------------------------------------------------------- */
typedef NS_OPTIONS(uint64_t, NSActivityOptions) {
    /* Bit 40 lies outside the 32-bit range, hence the 64-bit base type. The user-initiated mask
       already covers bits 14, 15 and 20, so it evaluates to 0x00FFFFFF; clearing bit 20 for the
       variant that allows idle system sleep leaves 0x00EFFFFF. Neither includes the display sleep
       bit. */
    NSActivityIdleDisplaySleepDisabled = (1ULL << 40),
    NSActivityIdleSystemSleepDisabled = (1ULL << 20),
    NSActivitySuddenTerminationDisabled = (1ULL << 14),
    NSActivityAutomaticTerminationDisabled = (1ULL << 15),
    NSActivityUserInitiated = (0x00FFFFFFULL | NSActivityIdleSystemSleepDisabled),
    NSActivityUserInitiatedAllowingIdleSystemSleep =
        (NSActivityUserInitiated & ~NSActivityIdleSystemSleepDisabled),
    NSActivityBackground = 0x000000FFULL,
    NSActivityLatencyCritical = 0xFF00000000ULL,
};
/* The object returned by beginActivityWithOptions:reason: must be kept and handed to endActivity:,
   since the activity lasts only until it is ended or that object is deallocated. */
@interface NSProcessInfo : NSObject
@property (class, readonly, strong) NSProcessInfo *processInfo;
@property (readonly, copy) NSDictionary<NSString *, NSString *> *environment;
@property (readonly, copy) NSArray<NSString *> *arguments;
@property (readonly) int processIdentifier;
@property (readonly, copy) NSString *operatingSystemVersionString;
@property (readonly) NSUInteger processorCount;
@property (readonly) unsigned long long physicalMemory;
/* Counts seconds awake since the last restart, so it suits measuring intervals but not telling
   wall-clock time. */
@property (readonly) NSTimeInterval systemUptime;
- (id<NSObject>)beginActivityWithOptions:(NSActivityOptions)options reason:(NSString *)reason;
- (void)endActivity:(id<NSObject>)activity;
@end

/* --- <Foundation/NSTimer.h> --------------------------------------------------------------- */
@interface NSTimer : NSObject
+ (NSTimer *)scheduledTimerWithTimeInterval:(NSTimeInterval)interval
                                    repeats:(BOOL)repeats
                                      block:(void (^)(NSTimer *timer))block;
/* Seconds by which a firing may be late, letting the system group wakeups; a repeating timer still
   computes later firings from its original schedule, so the delays do not add up. */
@property NSTimeInterval tolerance;
- (void)invalidate;
@end

NS_ASSUME_NONNULL_END
#endif
