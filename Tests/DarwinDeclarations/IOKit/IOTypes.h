/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#types (IOTypes.h). */
#ifndef ORRELIN_DARWIN_IOKIT_IOTYPES_H
#define ORRELIN_DARWIN_IOKIT_IOTYPES_H
#include <IOKit/IOReturn.h>
#include <mach/mach_types.h>
typedef mach_port_t io_object_t;
typedef io_object_t io_connect_t;
typedef io_object_t io_service_t;
typedef io_object_t io_iterator_t;
typedef io_object_t io_registry_entry_t;
#define IO_OBJECT_NULL ((io_object_t)0)
typedef unsigned int IOOptionBits; /* UInt32 */
#endif
