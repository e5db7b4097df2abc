/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#power-sources. */
#ifndef ORRELIN_DARWIN_IOKIT_PS_IOPOWERSOURCES_H
#define ORRELIN_DARWIN_IOKIT_PS_IOPOWERSOURCES_H
#include <CoreFoundation/CoreFoundation.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Declares the power source snapshot calls: release both Copy results, but not the description,
   which is borrowed from the snapshot. */
CFTypeRef IOPSCopyPowerSourcesInfo(void);
CFArrayRef IOPSCopyPowerSourcesList(CFTypeRef blob);
CFDictionaryRef IOPSGetPowerSourceDescription(CFTypeRef blob, CFTypeRef ps);
#ifdef __cplusplus
}
#endif
#endif
