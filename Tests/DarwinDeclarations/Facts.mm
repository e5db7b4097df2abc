// The documented facts about these declarations, checked where the macOS build's
// compiler sees them: sizes, offsets, constant values and the typedef chain. The syntax check
// compiles this file first, so that a declaration edited away from those facts fails at once.
#include <AppKit/AppKit.h>
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/ps/IOPSKeys.h>
#include <IOKit/ps/IOPowerSources.h>
#include <Security/Security.h>
#include <ServiceManagement/ServiceManagement.h>
#include <ifaddrs.h>
#include <mach/mach.h>
#include <mach/mach_time.h>
#include <net/if.h>
#include <net/if_dl.h>
#include <sys/socket.h>
#include <sys/sysctl.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <type_traits>

// Section 0: the typedef chain of x86-64 user space.
static_assert(std::is_same_v<natural_t, unsigned int>);
static_assert(std::is_same_v<integer_t, int>);
static_assert(std::is_same_v<kern_return_t, int>);
#if defined(__arm64__)
static_assert(std::is_same_v<boolean_t, int>);
#else
static_assert(std::is_same_v<boolean_t, unsigned int>);
#endif
static_assert(std::is_same_v<mach_port_t, unsigned int>);
static_assert(std::is_same_v<host_t, mach_port_t> && std::is_same_v<vm_map_t, mach_port_t>);
static_assert(std::is_same_v<mach_msg_type_number_t, unsigned int>);
static_assert(std::is_same_v<vm_address_t, unsigned long> &&
              std::is_same_v<vm_size_t, unsigned long>);
static_assert(std::is_same_v<processor_info_array_t, int*>);
static_assert(std::is_same_v<host_info64_t, int*>);
static_assert(std::is_same_v<io_connect_t, unsigned int> && std::is_same_v<IOReturn, int>);
static_assert(std::is_same_v<uint64_t, unsigned long long> && std::is_same_v<int64_t, long long>);
static_assert(std::is_same_v<size_t, unsigned long> && std::is_same_v<uintptr_t, unsigned long>);
static_assert(std::is_same_v<sa_family_t, unsigned char>);
static_assert(std::is_same_v<OSStatus, int> && std::is_same_v<Boolean, unsigned char>);
static_assert(std::is_same_v<CFIndex, long> && !std::is_same_v<CFIndex, int64_t>);
static_assert(std::is_same_v<CFTypeID, unsigned long> &&
              std::is_same_v<CFStringEncoding, unsigned int>);
static_assert(std::is_same_v<SecCSFlags, uint32_t>);
static_assert(KERN_SUCCESS == 0 && MACH_PORT_NULL == 0 && IO_OBJECT_NULL == 0);

// Section 1: IOKit statuses.
static_assert(kIOReturnSuccess == 0);
static_assert(static_cast<uint32_t>(kIOReturnError) == 0xE00002BCu);
static_assert(kIOReturnBadArgument == -536870206);
static_assert(kIOReturnNotFound == -536870160);

// Section 3: CoreFoundation enumerations are real enumerations of their fixed types.
static_assert(std::is_enum_v<CFNumberType> && sizeof(CFNumberType) == 8);
static_assert(kCFNumberSInt64Type == 4 && kCFNumberIntType == 9);
static_assert(kCFStringEncodingUTF8 == 0x08000100);

// Section 4: Mach records and constants.
static_assert(PROCESSOR_CPU_LOAD_INFO == 2 && PROCESSOR_CPU_LOAD_INFO_COUNT == 4);
static_assert(CPU_STATE_USER == 0 && CPU_STATE_SYSTEM == 1 && CPU_STATE_IDLE == 2 &&
              CPU_STATE_NICE == 3 && CPU_STATE_MAX == 4);
static_assert(sizeof(processor_cpu_load_info) == 16 && alignof(processor_cpu_load_info) == 4);
static_assert(HOST_VM_INFO64 == 4 && HOST_VM_INFO64_COUNT == 38 && HOST_VM_INFO64_REV0_COUNT == 24);
static_assert(sizeof(vm_statistics64) == 152 && alignof(vm_statistics64) == 8);
static_assert(offsetof(vm_statistics64, wire_count) == 12);
static_assert(offsetof(vm_statistics64, purges) == 80);
static_assert(offsetof(vm_statistics64, purgeable_count) == 88);
static_assert(offsetof(vm_statistics64, decompressions) == 96);
static_assert(offsetof(vm_statistics64, compressor_page_count) == 128);
static_assert(offsetof(vm_statistics64, external_page_count) == 136);
static_assert(offsetof(vm_statistics64, internal_page_count) == 140);
static_assert(offsetof(vm_statistics64, total_uncompressed_pages_in_compressor) == 144);

// Section 5: BSD records and constants.
static_assert(sizeof(xsw_usage) == 32 && alignof(xsw_usage) == 8);
static_assert(offsetof(xsw_usage, xsu_pagesize) == 24 && offsetof(xsw_usage, xsu_encrypted) == 28);
static_assert(VM_SWAPUSAGE == 5);
static_assert(_SC_PAGESIZE == 29);
static_assert(CLOCK_REALTIME == 0 && CLOCK_MONOTONIC == 6 && CLOCK_MONOTONIC_RAW == 4 &&
              CLOCK_UPTIME_RAW == 8);
static_assert(std::is_enum_v<clockid_t>);
static_assert(sizeof(ifaddrs) == 56);
static_assert(offsetof(ifaddrs, ifa_flags) == 16 && offsetof(ifaddrs, ifa_addr) == 24 &&
              offsetof(ifaddrs, ifa_dstaddr) == 40 && offsetof(ifaddrs, ifa_data) == 48);
static_assert(sizeof(sockaddr) == 16 && offsetof(sockaddr, sa_family) == 1);
static_assert(sizeof(sockaddr_dl) == 20);
static_assert(AF_INET == 2 && AF_LINK == 18 && AF_INET6 == 30);
static_assert(IFF_UP == 0x1 && IFF_LOOPBACK == 0x8 && IFF_RUNNING == 0x40 && IF_NAMESIZE == 16);
static_assert(sizeof(if_data) == 96 && alignof(if_data) == 4);
static_assert(offsetof(if_data, ifi_mtu) == 8 && offsetof(if_data, ifi_ibytes) == 40 &&
              offsetof(if_data, ifi_obytes) == 44 && offsetof(if_data, ifi_lastchange) == 72 &&
              offsetof(if_data, ifi_reserved2) == 92);

// Section 6: code signing.
static_assert(kSecCSDefaultFlags == 0 && kSecCSSigningInformation == 2 &&
              kSecCSRequirementInformation == 4);
static_assert(errSecSuccess == 0);
static_assert(kSecCSUseAllArchitectures == 1 && kSecCSInternalInformation == 1 &&
              kSecCSCalculateCMSDigest == 64);
static_assert(errSecCSInvalidFlags == -67070 && errSecCSNoSuchCode == -67065);

// Section 7: the values the system relies on.
static_assert(NSVolumeEnumerationSkipHiddenVolumes == 2);
static_assert(NSApplicationActivationPolicyAccessory == 1 &&
              NSApplicationActivationPolicyProhibited == 2);
static_assert(SMAppServiceStatusEnabled == 1 && SMAppServiceStatusNotFound == 3);
static_assert(NSOrderedAscending == -1 && NSOrderedSame == 0 && NSOrderedDescending == 1);
static_assert(sizeof(NSInteger) == 8 && sizeof(BOOL) == 1);
