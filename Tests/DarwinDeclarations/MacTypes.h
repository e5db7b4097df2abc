/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#types (<MacTypes.h>). */
#ifndef ORRELIN_DARWIN_MACTYPES_H
#define ORRELIN_DARWIN_MACTYPES_H
typedef unsigned int UInt32;
typedef signed int SInt32;
typedef SInt32 OSStatus;
typedef unsigned char Boolean;
#endif
