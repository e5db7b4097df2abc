// The records the macOS kernel hands out for the host statistics, the swap usage and the
// interface statistics, laid out byte for byte as the kernel lays them out on x86-64, and the
// plain functions that turn them into the platform layer's shapes. Nothing here calls the
// kernel: the Darwin layer copies the kernel's bytes into these records and converts them, and
// the tests do the same with bytes they lay out themselves, on any system.
// Facts: docs/platform/macos.md#host-statistics, #sysctl and #interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/CPUTicks.hpp"
#include "OrrelinPlatform/HostStatistics.hpp"
#include "OrrelinPlatform/InterfaceAddresses.hpp"
#include "OrrelinPlatform/KernelValues.hpp"

namespace orrelin::platform {

// Mirrors of the kernel's records, with the kernel's field names. The sizes and offsets are
// checked below, so that a mirror that drifts from the kernel's layout does not compile.
namespace mach {

// The words of one processor's record in the processor load array, in this order.
inline constexpr std::size_t cpuStateUser = 0;
inline constexpr std::size_t cpuStateSystem = 1;
inline constexpr std::size_t cpuStateIdle = 2;
inline constexpr std::size_t cpuStateNice = 3;
inline constexpr std::size_t cpuStateMax = 4;

// processor_cpu_load_info: one processor's tick counters.
struct processor_cpu_load_info {
    std::uint32_t cpu_ticks[cpuStateMax];
};

// vm_statistics64: the HOST_VM_INFO64 record. The page counts are 32-bit, the event counters
// 64-bit; `purges` comes before `purgeable_count` (the older 32-bit record has them the other
// way round).
struct alignas(8) vm_statistics64 {
    std::uint32_t free_count;
    std::uint32_t active_count;
    std::uint32_t inactive_count;
    std::uint32_t wire_count;
    std::uint64_t zero_fill_count;
    std::uint64_t reactivations;
    std::uint64_t pageins;
    std::uint64_t pageouts;
    std::uint64_t faults;
    std::uint64_t cow_faults;
    std::uint64_t lookups;
    std::uint64_t hits;
    std::uint64_t purges;
    std::uint32_t purgeable_count;
    std::uint32_t speculative_count;
    std::uint64_t decompressions;
    std::uint64_t compressions;
    std::uint64_t swapins;
    std::uint64_t swapouts;
    std::uint32_t compressor_page_count;
    std::uint32_t throttled_count;
    std::uint32_t external_page_count;
    std::uint32_t internal_page_count;
    std::uint64_t total_uncompressed_pages_in_compressor;
};

// The record's length in 32-bit words (HOST_VM_INFO64_COUNT): what host_statistics64 is told the
// buffer holds, and the count it must report back for the record to be whole. A count of 24 to
// 37 fills only the first 96 bytes, without the compressor, external and internal page counts.
inline constexpr std::uint32_t hostVMInfo64Count = sizeof(vm_statistics64) / sizeof(std::int32_t);

// xsw_usage: what "vm.swapusage" fills. xsu_encrypted is a boolean_t (unsigned int).
struct xsw_usage {
    std::uint64_t xsu_total;
    std::uint64_t xsu_avail;
    std::uint64_t xsu_used;
    std::uint32_t xsu_pagesize;
    std::uint32_t xsu_encrypted;
};

// timeval32: the 32-bit time value inside if_data.
struct timeval32 {
    std::int32_t tv_sec;
    std::int32_t tv_usec;
};

// if_data: an interface's statistics as getifaddrs hands them out with each link-layer entry.
// Every counter is 32-bit, the byte counters included: the kernel truncates its 64-bit counters
// when it fills the record. Packed to 4 bytes, as the kernel declares it.
#pragma pack(push, 4)
struct if_data {
    std::uint8_t ifi_type;
    std::uint8_t ifi_typelen;
    std::uint8_t ifi_physical;
    std::uint8_t ifi_addrlen;
    std::uint8_t ifi_hdrlen;
    std::uint8_t ifi_recvquota;
    std::uint8_t ifi_xmitquota;
    std::uint8_t ifi_unused1;
    std::uint32_t ifi_mtu;
    std::uint32_t ifi_metric;
    std::uint32_t ifi_baudrate;
    std::uint32_t ifi_ipackets;
    std::uint32_t ifi_ierrors;
    std::uint32_t ifi_opackets;
    std::uint32_t ifi_oerrors;
    std::uint32_t ifi_collisions;
    std::uint32_t ifi_ibytes;
    std::uint32_t ifi_obytes;
    std::uint32_t ifi_imcasts;
    std::uint32_t ifi_omcasts;
    std::uint32_t ifi_iqdrops;
    std::uint32_t ifi_noproto;
    std::uint32_t ifi_recvtiming;
    std::uint32_t ifi_xmittiming;
    timeval32 ifi_lastchange;
    std::uint32_t ifi_unused2;
    std::uint32_t ifi_hwassist;
    std::uint32_t ifi_reserved1;
    std::uint32_t ifi_reserved2;
};
#pragma pack(pop)

// if_data64: an interface's statistics with 64-bit counters, as the NET_RT_IFLIST2 list hands
// them out inside if_msghdr2. Packed to 4 bytes, as the kernel declares it.
#pragma pack(push, 4)
struct if_data64 {
    std::uint8_t ifi_type;
    std::uint8_t ifi_typelen;
    std::uint8_t ifi_physical;
    std::uint8_t ifi_addrlen;
    std::uint8_t ifi_hdrlen;
    std::uint8_t ifi_recvquota;
    std::uint8_t ifi_xmitquota;
    std::uint8_t ifi_unused1;
    std::uint32_t ifi_mtu;
    std::uint32_t ifi_metric;
    std::uint64_t ifi_baudrate;
    std::uint64_t ifi_ipackets;
    std::uint64_t ifi_ierrors;
    std::uint64_t ifi_opackets;
    std::uint64_t ifi_oerrors;
    std::uint64_t ifi_collisions;
    std::uint64_t ifi_ibytes;
    std::uint64_t ifi_obytes;
    std::uint64_t ifi_imcasts;
    std::uint64_t ifi_omcasts;
    std::uint64_t ifi_iqdrops;
    std::uint64_t ifi_noproto;
    std::uint32_t ifi_recvtiming;
    std::uint32_t ifi_xmittiming;
    timeval32 ifi_lastchange;
};

// if_msghdr2: one interface's message in the NET_RT_IFLIST2 list (type RTM_IFINFO2), followed
// in the same message by the socket addresses its ifm_addrs names.
struct if_msghdr2 {
    std::uint16_t ifm_msglen;
    std::uint8_t ifm_version;
    std::uint8_t ifm_type;
    std::int32_t ifm_addrs;
    std::int32_t ifm_flags;
    std::uint16_t ifm_index;
    std::int32_t ifm_snd_len;
    std::int32_t ifm_snd_maxlen;
    std::int32_t ifm_snd_drops;
    std::int32_t ifm_timer;
    if_data64 ifm_data;
};
#pragma pack(pop)

// ifmibdata: one interface's record in the ifmib sysctl tree (net.link.generic.ifdata.<index>.
// general), with the kernel's whole 64-bit counters in its if_data64, for any process.
struct ifmibdata {
    char ifmd_name[16];  // IFNAMSIZ, zero-terminated
    std::uint32_t ifmd_pcount;
    std::uint32_t ifmd_flags;
    std::uint32_t ifmd_snd_len;
    std::uint32_t ifmd_snd_maxlen;
    std::uint32_t ifmd_snd_drops;
    std::uint32_t ifmd_filler[4];
    if_data64 ifmd_data;
};

// The routing messages' values.
inline constexpr int ctlNet = 4;                  // CTL_NET
inline constexpr int pfRoute = 17;                // PF_ROUTE (AF_ROUTE)
inline constexpr int netRtIfList2 = 6;            // NET_RT_IFLIST2
inline constexpr std::uint8_t rtmIfInfo2 = 0x12;  // RTM_IFINFO2
inline constexpr std::int32_t rtaIfp = 0x10;      // RTA_IFP: a sockaddr_dl with the name follows
inline constexpr std::uint8_t afLink = 18;        // AF_LINK, the family of a sockaddr_dl

// The name of an interface's ifmib record: {CTL_NET, PF_LINK, NETLINK_GENERIC, IFMIB_IFDATA,
// index, IFDATA_GENERAL}.
inline constexpr int pfLink = 18;          // PF_LINK (AF_LINK)
inline constexpr int netlinkGeneric = 0;   // NETLINK_GENERIC
inline constexpr int ifmibIfData = 2;      // IFMIB_IFDATA: the per-interface table
inline constexpr int ifdataGeneral = 1;    // IFDATA_GENERAL: the generic statistics

static_assert(sizeof(processor_cpu_load_info) == 16 && alignof(processor_cpu_load_info) == 4);

static_assert(sizeof(vm_statistics64) == 152 && alignof(vm_statistics64) == 8);
static_assert(hostVMInfo64Count == 38);
static_assert(offsetof(vm_statistics64, wire_count) == 12);
static_assert(offsetof(vm_statistics64, purges) == 80);
static_assert(offsetof(vm_statistics64, purgeable_count) == 88);
static_assert(offsetof(vm_statistics64, speculative_count) == 92);
static_assert(offsetof(vm_statistics64, decompressions) == 96);
static_assert(offsetof(vm_statistics64, compressor_page_count) == 128);
static_assert(offsetof(vm_statistics64, external_page_count) == 136);
static_assert(offsetof(vm_statistics64, internal_page_count) == 140);
static_assert(offsetof(vm_statistics64, total_uncompressed_pages_in_compressor) == 144);

static_assert(sizeof(xsw_usage) == 32 && alignof(xsw_usage) == 8);
static_assert(offsetof(xsw_usage, xsu_total) == 0);
static_assert(offsetof(xsw_usage, xsu_avail) == 8);
static_assert(offsetof(xsw_usage, xsu_used) == 16);
static_assert(offsetof(xsw_usage, xsu_pagesize) == 24);
static_assert(offsetof(xsw_usage, xsu_encrypted) == 28);

static_assert(sizeof(if_data) == 96 && alignof(if_data) == 4);
static_assert(offsetof(if_data, ifi_mtu) == 8);
static_assert(offsetof(if_data, ifi_ipackets) == 20);
static_assert(offsetof(if_data, ifi_ibytes) == 40);
static_assert(offsetof(if_data, ifi_obytes) == 44);
static_assert(offsetof(if_data, ifi_lastchange) == 72);
static_assert(offsetof(if_data, ifi_reserved2) == 92);

static_assert(sizeof(if_data64) == 128 && alignof(if_data64) == 4);
static_assert(offsetof(if_data64, ifi_baudrate) == 16);
static_assert(offsetof(if_data64, ifi_ibytes) == 64);
static_assert(offsetof(if_data64, ifi_obytes) == 72);
static_assert(offsetof(if_data64, ifi_lastchange) == 120);
static_assert(sizeof(if_msghdr2) == 160);
static_assert(offsetof(if_msghdr2, ifm_flags) == 8);
static_assert(offsetof(if_msghdr2, ifm_index) == 12);
static_assert(offsetof(if_msghdr2, ifm_snd_len) == 16);
static_assert(offsetof(if_msghdr2, ifm_data) == 32);
static_assert(sizeof(ifmibdata) == 180 && alignof(ifmibdata) == 4);
static_assert(offsetof(ifmibdata, ifmd_flags) == 20);
static_assert(offsetof(ifmibdata, ifmd_data) == 52);

}  // namespace mach

// The seam's swap record is filled by a byte copy of the kernel's, so it must have its layout.
static_assert(sizeof(XswUsage) == sizeof(mach::xsw_usage) &&
              offsetof(XswUsage, xsu_total) == offsetof(mach::xsw_usage, xsu_total) &&
              offsetof(XswUsage, xsu_avail) == offsetof(mach::xsw_usage, xsu_avail) &&
              offsetof(XswUsage, xsu_used) == offsetof(mach::xsw_usage, xsu_used) &&
              offsetof(XswUsage, xsu_pagesize) == offsetof(mach::xsw_usage, xsu_pagesize) &&
              offsetof(XswUsage, xsu_encrypted) == offsetof(mach::xsw_usage, xsu_encrypted));

// Replaces `ticks` with one record per processor from the processor load array: `words` is the
// array of 32-bit words the kernel returns (typed signed, holding unsigned counters), in which
// processor i's record is the four words from i * 4 in the order user, system, idle, nice.
// Reuses the vector's capacity. False, with `ticks` unspecified, when the array is shorter than
// `processorCount` records; words past them are ignored.
[[nodiscard]] bool ticksFromProcessorLoad(std::span<const std::int32_t> words,
                                          std::uint32_t processorCount,
                                          std::vector<CPUTicks>& ticks);

// The five page counts the memory figures are made of, widened to 64 bits.
[[nodiscard]] VMPageCounts pageCountsFromVMStatistics(const mach::vm_statistics64& statistics);

// The seam's swap record from the kernel's.
[[nodiscard]] XswUsage swapUsageFromRecord(const mach::xsw_usage& record);

// The byte counters of an interface statistics record.
[[nodiscard]] LinkData linkDataFromIfData(const mach::if_data& data);

// One interface of the NET_RT_IFLIST2 list. The name points into the parsed bytes.
struct ListedInterface {
    std::string_view name;
    unsigned flags = 0;
    std::uint16_t index = 0;
    LinkData data;  // the if_data64 byte counters, whole

    bool operator==(const ListedInterface&) const = default;
};

// Appends the interfaces of the RTM_IFINFO2 messages in the bytes a NET_RT_IFLIST2 sysctl
// returned to `interfaces`, in the list's order. Messages of other types (the RTM_NEWMADDR2
// multicast records) are passed over by their length. A message whose length is shorter than its
// own length field or runs past the bytes fails the list (false), since nothing after it can be
// located. An RTM_IFINFO2 message too short for its header, or without a link-layer address with
// a name of 1 to 15 bytes inside it, is left out. Never allocates beyond `interfaces`.
[[nodiscard]] bool interfacesFromIfList2(std::span<const std::uint8_t> bytes,
                                         std::vector<ListedInterface>& interfaces);

// The whole byte counters of the ifmib record in `record` (the bytes the sysctl returned) for
// the interface named `name`: `read`, with `data` set to 64-bit counters; `unavailable` when the
// record is shorter than an ifmibdata (nothing of it is read); `gone` when the record is another
// interface's (its index was given to a new interface since the list was read).
[[nodiscard]] WholeCounters wholeCountersFromIfMibData(std::span<const std::uint8_t> record,
                                                       std::string_view name, LinkData& data);

}  // namespace orrelin::platform
