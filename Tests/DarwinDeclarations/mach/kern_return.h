/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#types:
 * <mach/kern_return.h> (kern_return_t is int on x86-64). */
#ifndef ORRELIN_DARWIN_MACH_KERN_RETURN_H
#define ORRELIN_DARWIN_MACH_KERN_RETURN_H
typedef int kern_return_t;
#define KERN_SUCCESS 0
#endif
