/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#types: the Mach
 * typedef chain of user space, on x86-64 and on arm64 (Apple silicon), where they differ only in
 * boolean_t. */
#ifndef ORRELIN_DARWIN_MACH_MACH_TYPES_H
#define ORRELIN_DARWIN_MACH_MACH_TYPES_H
#include <stdint.h>
#include <sys/types.h>
#include <mach/kern_return.h>
typedef __darwin_natural_t natural_t;
typedef int integer_t;
#if defined(__arm64__)
typedef int boolean_t; /* mach/arm/boolean.h */
#else
typedef unsigned int boolean_t; /* mach/i386/boolean.h, x86-64 user space */
#endif
typedef natural_t mach_port_name_t;
typedef __darwin_mach_port_t mach_port_t;
typedef mach_port_t host_t;
typedef mach_port_t task_t;
typedef mach_port_t vm_map_t;
typedef mach_port_t ipc_space_t;
typedef task_t task_port_t;
typedef natural_t mach_msg_type_number_t;
typedef uintptr_t vm_offset_t;
typedef vm_offset_t vm_address_t;
typedef uintptr_t vm_size_t;
typedef uint64_t mach_vm_address_t;
typedef uint64_t mach_vm_size_t;
#define MACH_PORT_NULL 0
#endif
