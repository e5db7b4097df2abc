// The interface list on Linux over route netlink, with getifaddrs as the fallback.
#include "OrrelinPlatform/Linux/NetlinkLinks.hpp"

#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "OrrelinPlatform/Linux/SystemRoot.hpp"

namespace orrelin::platform {

// The sampler's flag test is written in the platform's values; Linux uses the same bits.
static_assert(IFF_UP == interfaceUp);
static_assert(IFF_LOOPBACK == interfaceLoopback);
static_assert(IFF_RUNNING == interfaceRunning);

namespace {

// The largest datagram the kernel builds for a dump reply is a little under 32 KiB when the
// reader offers that much, so a buffer of this size takes every reply whole.
constexpr std::size_t kReceiveBufferSize = 32768;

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
    return LinkData{load<__u32>(payload, offsetof(rtnl_link_stats, rx_bytes)),
                    load<__u32>(payload, offsetof(rtnl_link_stats, tx_bytes))};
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
            data = LinkData{stats->rx_bytes, stats->tx_bytes};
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

LinuxInterfaceAddresses::LinuxInterfaceAddresses(RouteSocketOpener open,
                                                 const std::filesystem::path& root)
    : open_(open), classNetPath_((root / "sys/class/net").string()) {}

LinuxInterfaceAddresses::~LinuxInterfaceAddresses() {
    closeSocket();
    if (classNet_ >= 0) {
        ::close(classNet_);
    }
}

void LinuxInterfaceAddresses::closeSocket() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

void LinuxInterfaceAddresses::keep(const LinkMessage& message) {
    Link& link = links_.emplace_back();
    // The parsers keep only names of at most 15 bytes, so the copy stays zero-terminated.
    link.length = std::min(message.name.size(), link.name.size() - 1);
    std::memcpy(link.name.data(), message.name.data(), link.length);
    link.flags = message.flags;
    link.data = message.data;
    link.index = message.index;
}

bool LinuxInterfaceAddresses::dumpLinks() {
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++sequence_;
    request.info.ifi_family = AF_UNSPEC;
    if (::send(socket_, &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request)) {
        return false;
    }
    if (buffer_.size() < kReceiveBufferSize) {
        buffer_.resize(kReceiveBufferSize);
    }
    for (;;) {
        // MSG_TRUNC: the datagram's full length even when it did not fit.
        const ssize_t count = ::recv(socket_, buffer_.data(), buffer_.size(), MSG_TRUNC);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (static_cast<std::size_t>(count) > buffer_.size()) {
            // Bigger than any reply should be; make room for the next dump.
            buffer_.resize(static_cast<std::size_t>(count));
            return false;
        }
        parsed_.clear();
        const LinkDumpStatus status = parseLinkDump(
            std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(count)),
            sequence_, parsed_);
        for (const LinkMessage& link : parsed_) {
            keep(link);
        }
        if (status != LinkDumpStatus::more) {
            return status == LinkDumpStatus::done;
        }
        if (count == 0) {
            return false;  // the other end went away
        }
    }
}

bool LinuxInterfaceAddresses::listInterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, &::freeifaddrs);
    parsed_.clear();
    appendPacketLinks(list, parsed_);
    for (const LinkMessage& link : parsed_) {
        keep(link);
    }
    return true;
}

void LinuxInterfaceAddresses::dropVirtualLinks() {
    if (classNet_ < 0) {
        // Kept open: the entries are looked up afresh through it on every read.
        classNet_ = ::open(classNetPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (classNet_ < 0) {
            return;  // no sysfs here: nothing tells virtual links from physical ones
        }
    }
    bool anyPhysical = false;
    for (Link& link : links_) {
        link.isVirtual = isVirtual(link);
        anyPhysical = anyPhysical || !link.isVirtual;
    }
    // Links that are gone are forgotten, so the table stays as long as the list and an index
    // the kernel hands out again later is classified afresh.
    std::erase_if(classified_, [this](const Classified& known) {
        return std::ranges::none_of(links_,
                                    [&](const Link& link) { return link.index == known.index; });
    });
    if (anyPhysical) {
        std::erase_if(links_, [](const Link& link) { return link.isVirtual; });
    }
}

bool LinuxInterfaceAddresses::isVirtual(const Link& link) {
    const auto known = std::ranges::find_if(classified_, [&](const Classified& entry) {
        return link.index != 0 && entry.index == link.index;
    });
    if (known != classified_.end() && known->name == link.name) {
        return known->isVirtual;
    }
    std::array<char, 256> target{};
    const ssize_t length = ::readlinkat(classNet_, link.name.data(), target.data(), target.size());
    const bool result =
        length > 0 && static_cast<std::size_t>(length) < target.size() &&
        isVirtualLinkTarget(std::string_view(target.data(), static_cast<std::size_t>(length)));
    if (link.index != 0) {
        Classified& entry = known != classified_.end() ? *known : classified_.emplace_back();
        entry.index = link.index;
        entry.name = link.name;
        entry.isVirtual = result;
    }
    return result;
}

bool LinuxInterfaceAddresses::read(std::vector<InterfaceAddress>& entries) {
    entries.clear();
    links_.clear();
    if (!opened_) {
        opened_ = true;
        socket_ = open_ != nullptr ? open_() : -1;
    }
    bool ok = false;
    if (socket_ >= 0) {
        ok = dumpLinks();
        if (!ok) {
            // Replies of the failed dump may still be queued; a new socket starts clean.
            closeSocket();
            socket_ = open_();
            links_.clear();
        }
    } else {
        ok = listInterfaceAddresses();
    }
    if (!ok) {
        return false;
    }
    dropVirtualLinks();
    for (const Link& link : links_) {
        entries.push_back({std::string_view(link.name.data(), link.length), link.flags,
                           addressFamilyLink, link.data, static_cast<unsigned>(link.index)});
    }
    return true;
}

std::shared_ptr<InterfaceAddresses> machineInterfaceAddresses() {
    return std::make_shared<LinuxInterfaceAddresses>(&openRouteSocket, systemRoot());
}

}  // namespace orrelin::platform
