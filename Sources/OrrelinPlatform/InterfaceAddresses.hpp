// The interface address list in the shape of getifaddrs(3): one entry per interface address,
// with the interface's name and flags, the address family, and for the link-layer entries the
// interface's byte counters, 64 bits wide (Linux's netlink 64-bit statistics, macOS's if_data64
// of the NET_RT_IFLIST2 list).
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
// counters started. 64 bits wide: at 10 Gbit/s a 32-bit counter wraps every 3.4 seconds, so a
// difference modulo 2^32 under-reports any interval that saw more than 4 GiB.
struct LinkData {
    std::uint64_t ibytes = 0;  // ifi_ibytes: bytes received
    std::uint64_t obytes = 0;  // ifi_obytes: bytes sent

    bool operator==(const LinkData&) const = default;
};

struct InterfaceAddress {
    std::string_view name;         // the interface's name
    unsigned flags = 0;            // IFF_* flags of the interface
    std::optional<int> family;     // the address family; absent when the entry has no address
    std::optional<LinkData> data;  // the statistics record, when the entry carries one
    // The interface's index, which stays with it when it is renamed; 0 where the platform's
    // list gives none.
    unsigned index = 0;
};

class InterfaceAddresses {
public:
    virtual ~InterfaceAddresses() = default;

    // Replaces `entries` with the current list, in the platform's order, reusing the vector's
    // capacity. The names stay valid until the next call. False when the list cannot be read.
    [[nodiscard]] virtual bool read(std::vector<InterfaceAddress>& entries) = 0;
};

[[nodiscard]] std::shared_ptr<InterfaceAddresses> machineInterfaceAddresses();

}  // namespace orrelin::platform
