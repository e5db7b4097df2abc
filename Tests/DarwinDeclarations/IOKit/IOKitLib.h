/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#iokit (IOKitLib.h). */
#ifndef ORRELIN_DARWIN_IOKIT_IOKITLIB_H
#define ORRELIN_DARWIN_IOKIT_IOKITLIB_H
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOReturn.h>
#include <IOKit/IOTypes.h>
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Declares finding I/O Registry services, opening connections to them and reading their
   properties. A matching dictionary goes into a lookup, and the service found can be opened for
   structure calls or queried for properties. Objects and property values obtained must be
   released, and opened connections closed. */
extern const mach_port_t kIOMainPortDefault;
kern_return_t IOObjectRelease(io_object_t object);
CFMutableDictionaryRef IOServiceMatching(const char *name) CF_RETURNS_RETAINED;
/* Consumes the matching dictionary even when nothing is found, so the caller must not release it;
   the result is then IO_OBJECT_NULL. */
io_service_t IOServiceGetMatchingService(mach_port_t mainPort,
                                         CFDictionaryRef matching CF_RELEASES_ARGUMENT);
kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask, uint32_t type,
                            io_connect_t *connect);
kern_return_t IOServiceClose(io_connect_t connect);
/* docs/platform/macos.md#block-storage: the registry's iterators and properties. */
typedef char io_name_t[128];
#define kIOServicePlane "IOService"
/* Searching an entry's ancestors needs both flags, 1 | 2 = 3; recursion alone walks down to the
   children. */
enum { kIORegistryIterateRecursively = 0x00000001, kIORegistryIterateParents = 0x00000002 };
kern_return_t IOServiceGetMatchingServices(mach_port_t mainPort,
                                           CFDictionaryRef matching CF_RELEASES_ARGUMENT,
                                           io_iterator_t *existing);
/* Returns zero at the end; each object before that needs its own IOObjectRelease, as does the
   iterator. */
io_object_t IOIteratorNext(io_iterator_t iterator);
CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key,
                                          CFAllocatorRef allocator,
                                          IOOptionBits options) CF_RETURNS_RETAINED;
CFTypeRef IORegistryEntrySearchCFProperty(io_registry_entry_t entry, const io_name_t plane,
                                          CFStringRef key, CFAllocatorRef allocator,
                                          IOOptionBits options) CF_RETURNS_RETAINED;
/* outputStructCnt carries the buffer's capacity in and the size of the reply out. */
kern_return_t IOConnectCallStructMethod(mach_port_t connection, uint32_t selector,
                                        const void *inputStruct, size_t inputStructCnt,
                                        void *outputStruct, size_t *outputStructCnt);
#ifdef __cplusplus
}
#endif
#endif
