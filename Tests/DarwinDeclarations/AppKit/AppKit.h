/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#application
 * (<AppKit/NSRunningApplication.h>, <AppKit/NSApplication.h>; from Apple's documentation). */
#ifndef ORRELIN_DARWIN_APPKIT_H
#define ORRELIN_DARWIN_APPKIT_H
#include <Foundation/Foundation.h>
/* Declares enough of AppKit to look up running copies of an application by bundle identifier, ask
   one to quit, and set up and run the shared application object. The nonnull region makes unmarked
   pointers nonnull, so the sender of terminate: is marked nullable explicitly. */
NS_ASSUME_NONNULL_BEGIN
typedef NS_ENUM(NSInteger, NSApplicationActivationPolicy){
    /* With no explicit values these count from zero: Regular is 0, Accessory 1 and Prohibited 2,
       so their order matters. */
    NSApplicationActivationPolicyRegular,
    NSApplicationActivationPolicyAccessory,
    NSApplicationActivationPolicyProhibited};

@interface NSRunningApplication : NSObject
+ (NSArray<NSRunningApplication *> *)runningApplicationsWithBundleIdentifier:(NSString *)bundleIdentifier;
@property (readonly) pid_t processIdentifier;
- (BOOL)terminate;
@end

@interface NSApplication : NSObject
@property (class, readonly, strong) __kindof NSApplication *sharedApplication;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)run;
- (void)terminate:(nullable id)sender;
@end
NS_ASSUME_NONNULL_END
#endif
