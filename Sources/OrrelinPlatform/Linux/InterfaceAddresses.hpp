// The interface list on Linux: the links of a route netlink dump (NetlinkLinks.hpp), or of
// getifaddrs when no netlink socket can be had, as the platform's link-layer entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrrelinPlatform/InterfaceAddresses.hpp"
#include "OrrelinPlatform/Linux/NetlinkLinks.hpp"

namespace orrelin::platform {

// The machine's links as InterfaceAddresses. Opens its socket on the first read and keeps it;
// sequence numbers of its requests count from 1. When no netlink socket can be had it falls
// back to getifaddrs' AF_PACKET entries (which allocates inside the C library). Each link is
// reported with the family addressFamilyLink.
//
// Links the kernel lists as virtual (their <root>/sys/class/net entry leads under
// devices/virtual/net: bridges, veth pairs, tun/tap, WireGuard, docker0, the loopback) are left
// out when at least one link is not, since their traffic is also counted on the physical link
// that carries it, and the machine's throughput would count it twice. Where every link is
// virtual (a container, whose eth0 is one end of a veth pair) they carry the only traffic there
// is and all are listed. A link whose entry cannot be read as a link (missing, not a symbolic
// link, no sysfs at all) is taken for physical: nothing is dropped on a guess. A link is
// classified once, when its index first appears (and again should the index come back under
// another name), so a steady read looks nothing up in sysfs; links without an index (the
// getifaddrs fallback) are classified on every read. A read's cost grows linearly with the
// links: one table lookup each, and one pass to forget the links that are gone.
// One caller at a time.
class LinuxInterfaceAddresses : public InterfaceAddresses {
public:
    explicit LinuxInterfaceAddresses(RouteSocketOpener open = &openRouteSocket,
                                     const std::filesystem::path& root = "/");
    ~LinuxInterfaceAddresses() override;
    LinuxInterfaceAddresses(const LinuxInterfaceAddresses&) = delete;
    LinuxInterfaceAddresses& operator=(const LinuxInterfaceAddresses&) = delete;

    // The names point into storage of this object and stay valid until the next call. Once its
    // buffers have grown to the machine's links, a read over netlink allocates nothing. False
    // when the dump fails; the socket is then opened afresh for the next read.
    [[nodiscard]] bool read(std::vector<InterfaceAddress>& entries) override;

private:
    struct Link {
        std::array<char, 16> name{};  // IFNAMSIZ, so always zero-terminated
        std::size_t length = 0;
        unsigned flags = 0;
        std::optional<LinkData> data;
        int index = 0;
        bool isVirtual = false;
    };

    // What sysfs said of a link, kept by its index.
    struct Classified {
        std::array<char, 16> name{};
        bool isVirtual = false;
        std::uint64_t seen = 0;  // the read that last listed the link
    };

    void keep(const LinkMessage& message);
    bool isVirtual(const Link& link);
    [[nodiscard]] bool readsAsVirtual(const Link& link) const;
    bool dumpLinks();
    bool listInterfaceAddresses();
    void dropVirtualLinks();
    void closeSocket();

    RouteSocketOpener open_;
    std::string classNetPath_;
    int classNet_ = -1;  // <root>/sys/class/net, opened when first there
    int socket_ = -1;
    bool opened_ = false;
    std::uint32_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::vector<LinkMessage> parsed_;
    std::vector<Link> links_;
    // A node per link, allocated when the link first appears; a steady read only looks up.
    std::unordered_map<int, Classified> classified_;
    std::uint64_t generation_ = 0;
};

}  // namespace orrelin::platform
