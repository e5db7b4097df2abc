/* Declarations for the syntax-only macOS check: <TargetConditionals.h> as the macOS x86-64
 * target sees it (GoogleTest's headers ask which Apple system they are on). */
#ifndef ORRELIN_DARWIN_TARGETCONDITIONALS_H
#define ORRELIN_DARWIN_TARGETCONDITIONALS_H
#define TARGET_OS_MAC 1
#define TARGET_OS_OSX 1
#define TARGET_OS_IPHONE 0
#define TARGET_OS_IOS 0
#define TARGET_OS_WATCH 0
#define TARGET_OS_TV 0
#define TARGET_OS_SIMULATOR 0
#define TARGET_CPU_X86_64 1
#define TARGET_CPU_ARM64 0
#define TARGET_RT_LITTLE_ENDIAN 1
#define TARGET_RT_64_BIT 1
#endif
