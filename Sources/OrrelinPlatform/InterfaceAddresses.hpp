// The interface address list in the shape of getifaddrs(3): one entry per interface address,
// with the interface's name, flags and index, the address family, and for the link-layer entries
// the interface's byte counters with their width: 64 bits from Linux's netlink statistics; on
// macOS the NET_RT_IFLIST2 list's counters, which the kernel rounds and cuts to 32 bits for a
// program that is not Apple's, and the whole ones of the interface's own record on request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orrelin::platform {

// The platform's values, which the network sampler's rules are written in.
inline constexpr int addressFamilyLink = 18;        // AF_LINK
inline constexpr unsigned interfaceUp = 0x1;        // IFF_UP
inline constexpr unsigned interfaceLoopback = 0x8;  // IFF_LOOPBACK
inline constexpr unsigned interfaceRunning = 0x40;  // IFF_RUNNING

// The byte counters of an interface's link-layer statistics record, since the interface's
// counters started, and how many of their low bits the platform handed out. Whole (64 bits),
// they do not wrap in a machine's life. Cut to 32 bits they wrap every 4 GiB (every 3.4 seconds
// at 10 Gbit/s), so only their difference modulo 2^32 means anything, and only while samples are
// closer together than a wrap.
struct LinkData {
    std::uint64_t ibytes = 0;  // ifi_ibytes: bytes received
    std::uint64_t obytes = 0;  // ifi_obytes: bytes sent
    unsigned bits = 64;        // 64: whole; 32: the low 32 bits of the kernel's counters

    bool operator==(const LinkData&) const = default;
};

struct InterfaceAddress {
    std::string_view name;         // the interface's name
    unsigned flags = 0;            // IFF_* flags of the interface
    std::optional<int> family;     // the address family; absent when the entry has no address
    std::optional<LinkData> data;  // the statistics record, when the entry carries one
    std::uint32_t index = 0;       // the interface's index; 0 when the platform gave none

    bool operator==(const InterfaceAddress&) const = default;
};

// What asking for an interface's whole counters came to.
enum class WholeCounters {
    read,         // the counters were replaced with whole ones
    unavailable,  // the platform keeps none or refused them: the list's counters stand
    gone,         // the interface is no longer there: it has no figures this time
};

class InterfaceAddresses {
public:
    virtual ~InterfaceAddresses() = default;

    // Replaces `entries` with the current list, in the platform's order, reusing the vector's
    // capacity. The names stay valid until the next call. False when the list cannot be read.
    [[nodiscard]] virtual bool read(std::vector<InterfaceAddress>& entries) = 0;

    // Replaces `data` with the whole byte counters of the interface of `entry` (a link-layer
    // entry of the last read()), for an entry whose list counters are narrower than 64 bits.
    // One platform call per interface, so callers ask only for the interfaces they count. A
    // platform whose list is whole has nothing more to give: `unavailable`, `data` unchanged.
    [[nodiscard]] virtual WholeCounters wholeCounters(const InterfaceAddress& entry,
                                                      LinkData& data) {
        (void)entry;
        (void)data;
        return WholeCounters::unavailable;
    }
};

[[nodiscard]] std::shared_ptr<InterfaceAddresses> machineInterfaceAddresses();

}  // namespace orrelin::platform
