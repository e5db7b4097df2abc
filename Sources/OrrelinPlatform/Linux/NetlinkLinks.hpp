// The interface list on Linux, in the shape of getifaddrs(3) link-layer entries: one entry per
// network link with its name, its flags and its byte counters. Read with one RTM_GETLINK dump
// over a route netlink socket that stays open, which is what getifaddrs itself does under the
// hood, minus the address dump and the allocations. The reply parser is pure, so tests hand it
// made-up and broken messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/InterfaceAddresses.hpp"

struct ifaddrs;  // <ifaddrs.h>

namespace orrelin::platform {

// One link of a dump reply. The name points into the parsed bytes.
struct LinkMessage {
    std::string_view name;
    unsigned flags = 0;            // ifi_flags: IFF_UP, IFF_LOOPBACK, IFF_RUNNING, ...
    std::optional<LinkData> data;  // byte counters, 64 bits wide; absent without stats
    int index = 0;                 // ifi_index; 0 where the source gives none (getifaddrs)

    bool operator==(const LinkMessage&) const = default;
};

enum class LinkDumpStatus {
    more,    // the dump goes on in the next datagram
    done,    // the dump's end (NLMSG_DONE) was in these bytes
    failed,  // an error reply, or bytes that cannot be read as netlink messages
};

// Appends the links of the RTM_NEWLINK messages in one received datagram to `links`. Messages
// of another sequence number (left over from an earlier, abandoned dump) are passed over. A
// message whose length is too small or runs past the bytes fails the datagram, since nothing
// after it can be trusted. Within a link message, the attributes are read up to the first one
// that is truncated or garbled; a link without a usable name (1 to 15 bytes, as IFNAMSIZ
// allows) is left out, one without a statistics attribute has no data. The 64-bit statistics
// are preferred to the 32-bit ones when both are there; the 32-bit ones (a kernel older than
// 2.6.35) are widened, and wrap at 2^32. Never allocates beyond `links`.
[[nodiscard]] LinkDumpStatus parseLinkDump(std::span<const std::uint8_t> bytes,
                                           std::uint32_t sequence, std::vector<LinkMessage>& links);

// Appends the link-layer entries of a getifaddrs(3) list to `links`: its AF_PACKET entries,
// whose data is the link's struct rtnl_link_stats (bytes received, then sent; 32-bit counters,
// widened, that wrap at 2^32). Entries without an address, of another family, or without a
// usable name are left out; one without data has none. The names point into the list; the
// index is 0, since the list gives none.
void appendPacketLinks(const ::ifaddrs* list, std::vector<LinkMessage>& links);

// Whether the target of a /sys/class/net/<name> link names a device the kernel lists as
// virtual: "../../devices/virtual/net/docker0" for a bridge, a veth end, tun/tap, WireGuard or
// the loopback; a physical one's is its bus path ("../../devices/pci0000:00/.../net/eth0").
[[nodiscard]] bool isVirtualLinkTarget(std::string_view target);

// Opens the route netlink socket (close-on-exec, with a receive timeout so that a kernel that
// never answers cannot hang a sampler); -1 when it cannot be opened.
[[nodiscard]] int openRouteSocket();

// Where the translator gets its socket from; tests pass one that fails, or one end of a socket
// pair that serves made-up replies.
using RouteSocketOpener = int (*)();

}  // namespace orrelin::platform
