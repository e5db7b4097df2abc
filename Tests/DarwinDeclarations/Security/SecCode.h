/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#code-signing
 * (SecCode.h, CSCommon.h, SecBase.h). */
#ifndef ORRELIN_DARWIN_SECURITY_SECCODE_H
#define ORRELIN_DARWIN_SECURITY_SECCODE_H
#include <CoreFoundation/CoreFoundation.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Declares how a process inspects its own code signature: SecCodeCopySelf gives the running code,
   SecCodeCopyStaticCode its form on disk, and SecCodeCopySigningInformation a dictionary read with
   the kSecCodeInfo keys. Each step hands the caller a reference to release. */
typedef struct __SecCode *SecCodeRef;
typedef const struct __SecCode *SecStaticCodeRef;
/* In C++ this is plain uint32_t, so constants from the anonymous enumerations below can be passed
   as SecCSFlags without a cast. */
typedef CF_OPTIONS(uint32_t, SecCSFlags){
    kSecCSDefaultFlags = 0,
    kSecCSConsiderExpiration = 1U << 31,
    kSecCSEnforceRevocationChecks = 1 << 30,
    kSecCSNoNetworkAccess = 1 << 29,
    kSecCSReportProgress = 1 << 28,
    kSecCSCheckTrustedAnchors = 1 << 27,
    kSecCSQuickCheck = 1 << 26,
    kSecCSApplyEmbeddedPolicy = 1 << 25,
    kSecCSStripDisallowedXattrs = 1 << 24};
#define errSecSuccess 0
CF_ENUM(OSStatus){errSecCSInvalidFlags = -67070, errSecCSNoSuchCode = -67065};
CFTypeID SecCodeGetTypeID(void);
OSStatus SecCodeCopySelf(SecCSFlags flags, SecCodeRef *_Nonnull CF_RETURNS_RETAINED self);
OSStatus SecCodeCopyStaticCode(SecCodeRef code, SecCSFlags flags,
                               SecStaticCodeRef *_Nonnull CF_RETURNS_RETAINED staticCode);
CF_ENUM(uint32_t){kSecCSUseAllArchitectures = 1 << 0};
/* These reuse low bits: kSecCSInternalInformation and kSecCSUseAllArchitectures are both 1, so a
   flag's meaning depends on the function receiving it. */
CF_ENUM(uint32_t){
    kSecCSInternalInformation = 1 << 0,
    kSecCSSigningInformation = 1 << 1,
    kSecCSRequirementInformation = 1 << 2,
    kSecCSDynamicInformation = 1 << 3,
    kSecCSContentInformation = 1 << 4,
    kSecCSSkipResourceDirectory = 1 << 5,
    kSecCSCalculateCMSDigest = 1 << 6};
extern const CFStringRef kSecCodeInfoEntitlementsDict;
extern const CFStringRef kSecCodeInfoEntitlements;
extern const CFStringRef kSecCodeInfoIdentifier;
OSStatus SecCodeCopySigningInformation(SecStaticCodeRef code, SecCSFlags flags,
                                       CFDictionaryRef *_Nonnull CF_RETURNS_RETAINED information);
#ifdef __cplusplus
}
#endif
#endif
