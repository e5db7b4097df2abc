/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#login-item
 * (<ServiceManagement/SMAppService.h>, macOS 13; from Apple's documentation). */
#ifndef ORRELIN_DARWIN_SERVICEMANAGEMENT_H
#define ORRELIN_DARWIN_SERVICEMANAGEMENT_H
#include <Foundation/Foundation.h>
/* Declares registering the main application as a login item, removing it and querying its state;
   failed changes return NO and describe the cause through the error parameter. */
NS_ASSUME_NONNULL_BEGIN
typedef NS_ENUM(NSInteger, SMAppServiceStatus){
    /* Approval pending is a state of its own, so testing only for Enabled would confuse it with
       NotRegistered. */
    SMAppServiceStatusNotRegistered = 0, SMAppServiceStatusEnabled = 1,
    SMAppServiceStatusRequiresApproval = 2, SMAppServiceStatusNotFound = 3};

@interface SMAppService : NSObject
@property (class, readonly) SMAppService *mainAppService;
- (BOOL)registerAndReturnError:(NSError **)error;
- (BOOL)unregisterAndReturnError:(NSError **)error;
@property (readonly) SMAppServiceStatus status;
@end
NS_ASSUME_NONNULL_END
#endif
