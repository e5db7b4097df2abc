// Route netlink link dumps and getifaddrs AF_PACKET entries read as links, and the route socket.
#include "OrrelinPlatform/Linux/NetlinkLinks.hpp"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orrelin::platform {

// The sampler's flag test is written in the platform's values; Linux uses the same bits.
static_assert(IFF_UP == interfaceUp);
static_assert(IFF_LOOPBACK == interfaceLoopback);
static_assert(IFF_RUNNING == interfaceRunning);

namespace {

// The longest interface name, without its terminating zero.
constexpr std::size_t kNameLimit = IFNAMSIZ - 1;

template <class T>
T load(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Netlink only aligns to 4 bytes, and the span may be aligned to nothing at all.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The 64-bit counters of IFLA_STATS64, whole, or the 32-bit ones of IFLA_STATS, widened. The
// counters are never cut to 32 bits: a difference modulo 2^32 is wrong as soon as 4 GiB pass
// between two readings, which a 10 Gbit/s link does in 3.4 seconds.
// Facts: docs/platform/linux.md#netlink-links.
std::optional<LinkData> stats64(std::span<const std::uint8_t> payload) {
    if (payload.size() < offsetof(rtnl_link_stats64, tx_bytes) + sizeof(__u64)) {
        return std::nullopt;
    }
    return LinkData{load<__u64>(payload, offsetof(rtnl_link_stats64, rx_bytes)),
                    load<__u64>(payload, offsetof(rtnl_link_stats64, tx_bytes))};
}

std::optional<LinkData> stats32(std::span<const std::uint8_t> payload) {
    if (payload.size() < offsetof(rtnl_link_stats, tx_bytes) + sizeof(__u32)) {
        return std::nullopt;
    }
    // The older record's counters are 32 bits wide, and are differenced as such.
    return LinkData{load<__u32>(payload, offsetof(rtnl_link_stats, rx_bytes)),
                    load<__u32>(payload, offsetof(rtnl_link_stats, tx_bytes)), 32};
}

// The name in an IFLA_IFNAME payload: up to its terminating zero; absent when empty or longer
// than an interface name can be.
std::optional<std::string_view> linkName(std::span<const std::uint8_t> payload) {
    std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (const auto zero = text.find('\0'); zero != std::string_view::npos) {
        text = text.substr(0, zero);
    }
    if (text.empty() || text.size() > kNameLimit) {
        return std::nullopt;
    }
    return text;
}

// One RTM_NEWLINK message, header included.
void parseLink(std::span<const std::uint8_t> message, std::vector<LinkMessage>& links) {
    constexpr std::size_t kAttributesOffset = NLMSG_LENGTH(NLMSG_ALIGN(sizeof(ifinfomsg)));
    if (message.size() < kAttributesOffset) {
        return;
    }
    const auto info = load<ifinfomsg>(message, NLMSG_HDRLEN);
    std::optional<std::string_view> name;
    std::optional<LinkData> wide;
    std::optional<LinkData> narrow;
    std::size_t offset = kAttributesOffset;
    while (message.size() - offset >= sizeof(rtattr)) {
        const auto attribute = load<rtattr>(message, offset);
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > message.size() - offset) {
            break;  // truncated or garbled: nothing after it can be located
        }
        const auto payload =
            message.subspan(offset + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
        switch (attribute.rta_type) {
            case IFLA_IFNAME:
                name = linkName(payload);
                break;
            case IFLA_STATS64:
                wide = stats64(payload);
                break;
            case IFLA_STATS:
                narrow = stats32(payload);
                break;
            default:
                break;
        }
        offset += std::min<std::size_t>(RTA_ALIGN(attribute.rta_len), message.size() - offset);
    }
    if (name) {
        links.push_back({*name, info.ifi_flags, wide ? wide : narrow, info.ifi_index});
    }
}

}  // namespace

LinkDumpStatus parseLinkDump(std::span<const std::uint8_t> bytes, std::uint32_t sequence,
                             std::vector<LinkMessage>& links) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < sizeof(nlmsghdr)) {
            return LinkDumpStatus::failed;
        }
        const auto header = load<nlmsghdr>(bytes, offset);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > bytes.size() - offset) {
            return LinkDumpStatus::failed;
        }
        const auto message = bytes.subspan(offset, header.nlmsg_len);
        offset += std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), bytes.size() - offset);
        if (header.nlmsg_seq != sequence) {
            continue;
        }
        switch (header.nlmsg_type) {
            case NLMSG_DONE:
                // The end of the dump may carry the error that cut it short.
                if (message.size() >= NLMSG_LENGTH(sizeof(int)) &&
                    load<int>(message, NLMSG_HDRLEN) < 0) {
                    return LinkDumpStatus::failed;
                }
                return LinkDumpStatus::done;
            case NLMSG_ERROR:
            case NLMSG_OVERRUN:
                return LinkDumpStatus::failed;
            case RTM_NEWLINK:
                parseLink(message, links);
                break;
            default:
                break;
        }
    }
    return LinkDumpStatus::more;
}

void appendPacketLinks(const ifaddrs* list, std::vector<LinkMessage>& links) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            entry->ifa_name == nullptr) {
            continue;
        }
        const std::string_view name(entry->ifa_name);
        if (name.empty() || name.size() > kNameLimit) {
            continue;
        }
        std::optional<LinkData> data;
        if (entry->ifa_data != nullptr) {
            const auto* stats = static_cast<const rtnl_link_stats*>(entry->ifa_data);
            data = LinkData{stats->rx_bytes, stats->tx_bytes, 32};  // rtnl_link_stats: 32-bit
        }
        links.push_back({name, entry->ifa_flags, data, 0});
    }
}

bool isVirtualLinkTarget(std::string_view target) {
    constexpr std::string_view kVirtual = "devices/virtual/net/";
    const std::size_t at = target.find(kVirtual);
    return at != std::string_view::npos && (at == 0 || target[at - 1] == '/');
}

int openRouteSocket() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    const timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

}  // namespace orrelin::platform
