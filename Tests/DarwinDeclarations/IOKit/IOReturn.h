/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#iokit (IOReturn.h). */
#ifndef ORRELIN_DARWIN_IOKIT_IORETURN_H
#define ORRELIN_DARWIN_IOKIT_IORETURN_H
#include <mach/kern_return.h>
/* Builds IOKit status codes by combining a system field in the top six bits with a error number. */
typedef kern_return_t IOReturn;
/* 0x38 shifted by 26 gives 0xE0000000, so kIOReturnError has the bits 0xE00002BC. */
#define sys_iokit ((signed)((0x38 & 0x3f) << 26))
#define sub_iokit_common 0
#define iokit_common_err(return) (sys_iokit | sub_iokit_common | return)
#define kIOReturnSuccess KERN_SUCCESS
#define kIOReturnError iokit_common_err(0x2bc)
#define kIOReturnBadArgument iokit_common_err(0x2c2)
#define kIOReturnNotFound iokit_common_err(0x2f0)
#endif
