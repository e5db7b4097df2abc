// The Linux interface list over route netlink: the dump parser on hand-built replies, whole and
// broken; the getifaddrs fallback's translation of hand-built entries; the reader fed through a
// socket pair (replies split over datagrams, stale replies, error replies), and which links it
// leaves out as virtual by a made-up /sys/class/net; and the machine's own links, over netlink
// and over the getifaddrs fallback.
#include "OrrelinPlatform/Linux/NetlinkLinks.hpp"

#include "OrrelinPlatform/Linux/InterfaceAddresses.hpp"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "OrrelinCore/Samplers/NetworkSampler.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace orrelin::platform {

// A link as a failing comparison names it.
void PrintTo(const LinkMessage& link, std::ostream* out) {
    *out << link.name << " flags " << link.flags;
    if (link.data) {
        *out << " in " << link.data->ibytes << " out " << link.data->obytes << " ("
             << link.data->bits << " bits)";
    }
}

namespace {

using Bytes = std::vector<std::uint8_t>;

namespace fs = std::filesystem;

constexpr unsigned kUp = IFF_UP | IFF_RUNNING | IFF_BROADCAST;

// A root without /sys, where the reader can tell no link virtual.
const fs::path kNoSysfs = fs::path(ORRELIN_FIXTURES_DIR) / "no-such-root";

void append(Bytes& bytes, const void* data, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + size);
}

void pad(Bytes& bytes) {
    bytes.resize(NLMSG_ALIGN(bytes.size()), 0);
}

Bytes attribute(std::uint16_t type, const void* payload, std::size_t size) {
    Bytes bytes;
    const rtattr header{static_cast<unsigned short>(RTA_LENGTH(size)), type};
    append(bytes, &header, sizeof header);
    append(bytes, payload, size);
    pad(bytes);
    return bytes;
}

Bytes name(std::string_view text) {
    const std::string terminated(text);
    return attribute(IFLA_IFNAME, terminated.c_str(), terminated.size() + 1);
}

Bytes stats64(std::uint64_t rx, std::uint64_t tx) {
    rtnl_link_stats64 stats{};
    stats.rx_packets = 11;
    stats.tx_packets = 12;
    stats.rx_bytes = rx;
    stats.tx_bytes = tx;
    return attribute(IFLA_STATS64, &stats, sizeof stats);
}

Bytes stats32(std::uint32_t rx, std::uint32_t tx) {
    rtnl_link_stats stats{};
    stats.rx_bytes = rx;
    stats.tx_bytes = tx;
    return attribute(IFLA_STATS, &stats, sizeof stats);
}

Bytes message(std::uint16_t type, std::uint32_t sequence, const Bytes& payload) {
    Bytes bytes;
    const nlmsghdr header{static_cast<__u32>(NLMSG_LENGTH(payload.size())), type, NLM_F_MULTI,
                          sequence, 0};
    append(bytes, &header, sizeof header);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    pad(bytes);
    return bytes;
}

Bytes link(std::uint32_t sequence, unsigned flags, std::initializer_list<Bytes> attributes,
           int index = 2) {
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_index = index;
    info.ifi_flags = flags;
    Bytes payload;
    append(payload, &info, sizeof info);
    for (const Bytes& bytes : attributes) {
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    return message(RTM_NEWLINK, sequence, payload);
}

Bytes done(std::uint32_t sequence, int error = 0) {
    Bytes payload;
    append(payload, &error, sizeof error);
    return message(NLMSG_DONE, sequence, payload);
}

Bytes errorReply(std::uint32_t sequence) {
    nlmsgerr error{};
    error.error = -EINVAL;
    Bytes payload;
    append(payload, &error, sizeof error);
    return message(NLMSG_ERROR, sequence, payload);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// A link message whose last attribute claims `claimed` bytes instead of its own length.
Bytes withLastAttributeLength(Bytes bytes, std::size_t attributeOffset, std::uint16_t claimed) {
    std::memcpy(bytes.data() + attributeOffset, &claimed, sizeof claimed);
    return bytes;
}

constexpr std::size_t kFirstAttribute = NLMSG_LENGTH(NLMSG_ALIGN(sizeof(ifinfomsg)));

TEST(NetlinkLinksTests, ParsesDumpReplies) {
    constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
    const Bytes en0 = link(7, kUp, {name("en0"), stats64(k2To32 + 5, 3 * k2To32 + 9)});
    const Bytes shortStats = attribute(IFLA_STATS64, "\1\2\3\4\5\6\7\10", 8);
    const Bytes longName = name("abcdefghijklmnop");  // 16 bytes: one more than IFNAMSIZ allows
    const Bytes unterminated = attribute(IFLA_IFNAME, "eth9", 4);
    struct Row {
        const char* name;
        Bytes bytes;
        LinkDumpStatus status;
        std::vector<LinkMessage> links;
    };
    const Row rows[] = {
        {"links then the end",
         join({en0, link(7, IFF_LOOPBACK | IFF_UP | IFF_RUNNING, {name("lo"), stats32(40, 41)}),
               done(7)}),
         LinkDumpStatus::done,
         {{"en0", kUp, LinkData{k2To32 + 5, 3 * k2To32 + 9}, 2},
          {"lo", IFF_LOOPBACK | IFF_UP | IFF_RUNNING, LinkData{40, 41, 32}, 2}}},
        {"dump goes on",
         en0,
         LinkDumpStatus::more,
         {{"en0", kUp, LinkData{k2To32 + 5, 3 * k2To32 + 9}, 2}}},
        {"64-bit stats preferred in either order",
         join({link(7, kUp, {stats32(1, 2), name("a"), stats64(3, 4)}),
               link(7, kUp, {stats64(5, 6), name("b"), stats32(7, 8)})}),
         LinkDumpStatus::more,
         {{"a", kUp, LinkData{3, 4}, 2}, {"b", kUp, LinkData{5, 6}, 2}}},
        {"too short 64-bit stats fall back to 32-bit ones",
         link(7, kUp, {name("a"), shortStats, stats32(7, 8)}),
         LinkDumpStatus::more,
         {{"a", kUp, LinkData{7, 8, 32}, 2}}},
        {"no stats", link(7, 0, {name("wlan0")}), LinkDumpStatus::more, {{"wlan0", 0, {}, 2}}},
        {"other sequence passed over, its end too",
         join({link(6, kUp, {name("old")}), done(6), en0}),
         LinkDumpStatus::more,
         {{"en0", kUp, LinkData{k2To32 + 5, 3 * k2To32 + 9}, 2}}},
        {"other message types passed over",
         join({message(RTM_NEWADDR, 7, Bytes(24, 0)), message(NLMSG_NOOP, 7, {}), en0}),
         LinkDumpStatus::more,
         {{"en0", kUp, LinkData{k2To32 + 5, 3 * k2To32 + 9}, 2}}},
        {"error reply",
         join({en0, errorReply(7)}),
         LinkDumpStatus::failed,
         {{"en0", kUp, LinkData{k2To32 + 5, 3 * k2To32 + 9}, 2}}},
        {"end carrying an error", done(7, -EINTR), LinkDumpStatus::failed, {}},
        {"message longer than the bytes",
         Bytes(en0.begin(), en0.end() - 8),
         LinkDumpStatus::failed,
         {}},
        {"message length below a header",
         [] {
             Bytes bytes = done(7);
             const std::uint32_t tiny = 8;
             std::memcpy(bytes.data(), &tiny, sizeof tiny);
             return bytes;
         }(),
         LinkDumpStatus::failed,
         {}},
        {"trailing bytes shorter than a header",
         join({en0, Bytes(8, 0)}),
         LinkDumpStatus::failed,
         {{"en0", kUp, LinkData{k2To32 + 5, 3 * k2To32 + 9}, 2}}},
        {"message too short for the link header, next still read",
         join({message(RTM_NEWLINK, 7, Bytes(4, 0)), en0}),
         LinkDumpStatus::more,
         {{"en0", kUp, LinkData{k2To32 + 5, 3 * k2To32 + 9}, 2}}},
        {"attribute running past its message keeps what came before",
         withLastAttributeLength(link(7, kUp, {name("en1"), stats64(1, 2)}),
                                 kFirstAttribute + name("en1").size(), 4000),
         LinkDumpStatus::more,
         {{"en1", kUp, {}, 2}}},
        {"attribute shorter than its header stops the walk",
         withLastAttributeLength(link(7, kUp, {name("en1"), stats64(1, 2)}),
                                 kFirstAttribute + name("en1").size(), 2),
         LinkDumpStatus::more,
         {{"en1", kUp, {}, 2}}},
        {"garbled before the name: no link",
         withLastAttributeLength(link(7, kUp, {stats64(1, 2), name("en1")}), kFirstAttribute, 1),
         LinkDumpStatus::more,
         {}},
        {"names empty or too long are no names",
         join({link(7, kUp, {name("")}), link(7, kUp, {longName}),
               link(7, kUp, {name("abcdefghijklmno")})}),
         LinkDumpStatus::more,
         {{"abcdefghijklmno", kUp, {}, 2}}},
        {"name without its zero",
         link(7, kUp, {unterminated}),
         LinkDumpStatus::more,
         {{"eth9", kUp, {}, 2}}},
        {"nothing", {}, LinkDumpStatus::more, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<LinkMessage> links;
        EXPECT_EQ(parseLinkDump(row.bytes, 7, links), row.status);
        EXPECT_EQ(links, row.links);
        // The same bytes one byte off any alignment read the same.
        Bytes shifted(row.bytes.size() + 1);
        std::copy(row.bytes.begin(), row.bytes.end(), shifted.begin() + 1);
        std::vector<LinkMessage> again;
        EXPECT_EQ(parseLinkDump(std::span<const std::uint8_t>(shifted).subspan(1), 7, again),
                  row.status);
        EXPECT_EQ(again.size(), row.links.size());
    }
}

// Every truncation of a good reply either fails or yields a prefix of its links: never a link
// that was not there, never a crash.
TEST(NetlinkLinksTests, EveryTruncationIsSafe) {
    const Bytes reply = join({link(3, kUp, {name("en0"), stats64(100, 200)}),
                              link(3, kUp, {name("en1"), stats32(300, 400)}), done(3)});
    for (std::size_t size = 0; size < reply.size(); ++size) {
        SCOPED_TRACE(size);
        std::vector<LinkMessage> links;
        const LinkDumpStatus status =
            parseLinkDump(std::span<const std::uint8_t>(reply).first(size), 3, links);
        EXPECT_NE(status, LinkDumpStatus::done);
        ASSERT_LE(links.size(), 2u);
        if (!links.empty()) {
            EXPECT_EQ(links[0], (LinkMessage{"en0", kUp, LinkData{100, 200}, 2}));
        }
    }
}

// The reader over one end of a socket pair whose other end the test fills with replies.
class SocketPairReplies {
public:
    static int open() {
        if (pairs_.empty()) {
            return -1;
        }
        const int fd = pairs_.front();
        pairs_.pop_front();
        return fd;
    }

    // A new pair for the reader's next open; returns the end the test writes to.
    static int prepare() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            return -1;
        }
        pairs_.push_back(ends[0]);
        return ends[1];
    }

private:
    static inline std::deque<int> pairs_;
};

void send(int fd, const Bytes& datagram) {
    ASSERT_EQ(::send(fd, datagram.data(), datagram.size(), 0),
              static_cast<ssize_t>(datagram.size()));
}

TEST(NetlinkLinksTests, ReaderCollectsADumpOverDatagrams) {
    const int replies = SocketPairReplies::prepare();
    ASSERT_GE(replies, 0);
    LinuxInterfaceAddresses reader(&SocketPairReplies::open, kNoSysfs);
    std::vector<InterfaceAddress> entries;

    // Left over from an abandoned dump, then the reply to request 1 in two datagrams.
    send(replies, join({link(0, kUp, {name("stale0")}), done(0)}));
    send(replies, join({link(1, kUp, {name("en0"), stats64(10, 20)}),
                        link(1, IFF_LOOPBACK | kUp, {name("lo"), stats64(30, 40)})}));
    send(replies, join({link(1, IFF_UP, {name("wlp2s0")}), done(1)}));
    ASSERT_TRUE(reader.read(entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "en0");
    EXPECT_EQ(entries[0].flags, kUp);
    EXPECT_EQ(entries[0].family, addressFamilyLink);
    EXPECT_EQ(entries[0].data, (LinkData{10, 20}));
    EXPECT_EQ(entries[1].name, "lo");
    EXPECT_EQ(entries[1].flags, IFF_LOOPBACK | kUp);
    EXPECT_EQ(entries[2].name, "wlp2s0");
    EXPECT_EQ(entries[2].data, std::nullopt);

    // Request 2: an error reply fails the read, and the reader starts over on a new socket.
    send(replies, join({link(2, kUp, {name("en0"), stats64(11, 21)}), errorReply(2)}));
    const int fresh = SocketPairReplies::prepare();
    ASSERT_GE(fresh, 0);
    EXPECT_FALSE(reader.read(entries));
    send(fresh, join({link(3, kUp, {name("eth1"), stats64(5, 6)}), done(3)}));
    ASSERT_TRUE(reader.read(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "eth1");
    ::close(replies);
    ::close(fresh);
}

// getifaddrs' entries as the fallback reads them: only AF_PACKET entries with a usable name;
// received bytes are rx_bytes and sent bytes tx_bytes (a loopback, which receives what it sends,
// could not tell them apart), 32 bits wide as rtnl_link_stats has them.
TEST(NetlinkLinksTests, FallbackTakesPacketEntriesWithTheirCounters) {
    rtnl_link_stats wired{};
    wired.rx_bytes = 4'000'000;
    wired.tx_bytes = 25'000;
    rtnl_link_stats wireless{};
    wireless.rx_bytes = 7;
    wireless.tx_bytes = 900;
    sockaddr packet{};
    packet.sa_family = AF_PACKET;
    sockaddr inet{};
    inet.sa_family = AF_INET;
    char eth0[] = "eth0";
    char wlan0[] = "wlan0";
    char tun0[] = "tun0";
    char empty[] = "";
    char tooLong[] = "a-name-of-16-chr";
    // In getifaddrs' order: the packet entries, then the addresses of the same links.
    ifaddrs list[7]{};
    list[0] = {nullptr, eth0, kUp, &packet, nullptr, {}, &wired};
    list[1] = {nullptr, wlan0, IFF_UP, &packet, nullptr, {}, &wireless};
    list[2] = {nullptr, tun0, kUp, &packet, nullptr, {}, nullptr};  // no statistics
    list[3] = {nullptr, empty, kUp, &packet, nullptr, {}, &wired};
    list[4] = {nullptr, tooLong, kUp, &packet, nullptr, {}, &wired};
    list[5] = {nullptr, eth0, kUp, &inet, nullptr, {}, nullptr};
    list[6] = {nullptr, wlan0, kUp, nullptr, nullptr, {}, nullptr};  // no address at all
    for (std::size_t i = 0; i + 1 < std::size(list); ++i) {
        list[i].ifa_next = &list[i + 1];
    }

    std::vector<LinkMessage> links{{"kept", 0, std::nullopt}};
    appendPacketLinks(list, links);
    const std::vector<LinkMessage> expected{
        {"kept", 0, std::nullopt},
        {"eth0", kUp, LinkData{4'000'000, 25'000, 32}},
        {"wlan0", IFF_UP, LinkData{7, 900, 32}},
        {"tun0", kUp, std::nullopt},
    };
    EXPECT_EQ(links, expected);
    appendPacketLinks(nullptr, links);
    EXPECT_EQ(links.size(), expected.size());
}

TEST(NetlinkLinksTests, VirtualLinkTargets) {
    struct Row {
        std::string_view target;
        bool isVirtual;
    };
    const Row rows[] = {
        {"../../devices/virtual/net/docker0", true},
        {"../../devices/virtual/net/lo", true},
        {"/sys/devices/virtual/net/wg0", true},
        {"devices/virtual/net/veth1a2b", true},
        {"../../devices/pci0000:00/0000:00:1f.6/net/eno1", false},
        {"../../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/net/enx00e04c680001", false},
        {"../../devices/pci0000:00/0000:00:03.0/virtio2/net/eth0", false},  // a VM's NIC
        {"../../devices/not-virtual/net/x", false},
        {"../../devices/virtual/misc/tun", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        EXPECT_EQ(isVirtualLinkTarget(row.target), row.isVirtual);
    }
}

// Which links the reader lists, by what /sys/class/net says of them: virtual ones go where a
// physical link carries their traffic, and stay where there is none (a container); an entry
// that cannot be read as a link, or no sysfs at all, drops nothing.
TEST(NetlinkLinksTests, ReaderLeavesOutVirtualLinksWhereAPhysicalOneCarriesThem) {
    const std::string physical = "../../devices/pci0000:00/0000:00:1f.6/net/";
    const std::string virtualNet = "../../devices/virtual/net/";
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;  // link name -> target
        std::vector<std::string> regularFiles;                     // entries that are no link
        bool withSysfs;
        std::vector<std::string_view> listed;
    };
    const Row rows[] = {
        {"desktop with docker and a VPN",
         {{"lo", virtualNet + "lo"},
          {"eno1", physical + "eno1"},
          {"docker0", virtualNet + "docker0"},
          {"veth1a2b", virtualNet + "veth1a2b"},
          {"wg0", virtualNet + "wg0"},
          {"tun0", virtualNet + "tun0"}},
         {},
         true,
         {"eno1"}},
        {"container: every link virtual",
         {{"lo", virtualNet + "lo"},
          {"eno1", virtualNet + "eno1"},  // one end of a veth pair
          {"docker0", virtualNet + "docker0"},
          {"veth1a2b", virtualNet + "veth1a2b"},
          {"wg0", virtualNet + "wg0"},
          {"tun0", virtualNet + "tun0"}},
         {},
         true,
         {"lo", "eno1", "docker0", "veth1a2b", "wg0", "tun0"}},
        {"entries missing or unreadable are taken for physical",
         {{"lo", virtualNet + "lo"}, {"docker0", virtualNet + "docker0"}},
         {"wg0"},
         true,
         {"eno1", "veth1a2b", "wg0", "tun0"}},
        {"no sysfs", {}, {}, false, {"lo", "eno1", "docker0", "veth1a2b", "wg0", "tun0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::TemporaryDirectory root;
        if (row.withSysfs) {
            const fs::path classNet = root.path() / "sys/class/net";
            fs::create_directories(classNet);
            for (const auto& [link, target] : row.entries) {
                fs::create_symlink(target, classNet / link);
            }
            for (const std::string& file : row.regularFiles) {
                std::ofstream(classNet / file) << "not a link\n";
            }
        }
        const int replies = SocketPairReplies::prepare();
        ASSERT_GE(replies, 0);
        LinuxInterfaceAddresses reader(&SocketPairReplies::open, root.path());
        send(replies, join({link(1, IFF_LOOPBACK | kUp, {name("lo"), stats64(1, 1)}),
                            link(1, kUp, {name("eno1"), stats64(2, 3)}),
                            link(1, kUp, {name("docker0"), stats64(4, 5)}),
                            link(1, kUp, {name("veth1a2b"), stats64(6, 7)}),
                            link(1, kUp, {name("wg0"), stats64(8, 9)}),
                            link(1, kUp, {name("tun0"), stats64(10, 11)}), done(1)}));
        std::vector<InterfaceAddress> entries;
        ASSERT_TRUE(reader.read(entries));
        std::vector<std::string_view> names;
        for (const InterfaceAddress& entry : entries) {
            names.push_back(entry.name);
        }
        EXPECT_EQ(names, row.listed);
        ::close(replies);
    }
}

// A link is looked up in sysfs once, by its index: what its entry says later does not change its
// class, until the index is new (the link was re-created) or comes back under another name.
TEST(NetlinkLinksTests, ReaderClassifiesEachIndexOnce) {
    testing::TemporaryDirectory root;
    const fs::path classNet = root.path() / "sys/class/net";
    fs::create_directories(classNet);
    fs::create_symlink("../../devices/pci0000:00/0000:00:1f.6/net/eno1", classNet / "eno1");
    fs::create_symlink("../../devices/virtual/net/docker0", classNet / "docker0");
    const int replies = SocketPairReplies::prepare();
    ASSERT_GE(replies, 0);
    LinuxInterfaceAddresses reader(&SocketPairReplies::open, root.path());
    const auto listed = [&](std::uint32_t sequence, int dockerIndex, std::string_view dockerName) {
        send(replies, join({link(sequence, kUp, {name("eno1"), stats64(2, 3)}, 2),
                            link(sequence, kUp, {name(dockerName), stats64(4, 5)}, dockerIndex),
                            done(sequence)}));
        std::vector<InterfaceAddress> entries;
        EXPECT_TRUE(reader.read(entries));
        std::vector<std::string_view> names;
        for (const InterfaceAddress& entry : entries) {
            names.push_back(entry.name);
        }
        return std::vector<std::string>(names.begin(), names.end());
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(listed(1, 3, "docker0"), (Names{"eno1"}));
    // docker0's entry now reads as a physical link, and eno1's is gone: neither is looked at.
    fs::remove(classNet / "docker0");
    fs::create_symlink("../../devices/pci0000:00/0000:00:1c.0/net/docker0", classNet / "docker0");
    fs::remove(classNet / "eno1");
    EXPECT_EQ(listed(2, 3, "docker0"), (Names{"eno1"}));
    // Re-created under a new index: looked up again.
    EXPECT_EQ(listed(3, 7, "docker0"), (Names{"eno1", "docker0"}));
    // The old index back under another name is another link.
    fs::create_symlink("../../devices/virtual/net/br0", classNet / "br0");
    EXPECT_EQ(listed(4, 7, "br0"), (Names{"eno1"}));
    ::close(replies);
}

// This machine's links: the loopback is there with its flag and counters, whichever way the
// list is read (read without sysfs, which would leave it out as virtual next to a physical
// link), and the network sampler's own reading leaves it out. A steady-state read over netlink,
// sysfs lookups included, allocates nothing.
TEST(NetlinkLinksTests, LiveMachineListsLoopback) {
    struct Row {
        const char* name;
        RouteSocketOpener open;
    };
    const Row rows[] = {{"netlink", &openRouteSocket}, {"getifaddrs", [] { return -1; }}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinuxInterfaceAddresses reader(row.open, kNoSysfs);
        std::vector<InterfaceAddress> entries;
        ASSERT_TRUE(reader.read(entries));
        ASSERT_TRUE(reader.read(entries));
        const auto lo =
            std::find_if(entries.begin(), entries.end(),
                         [](const InterfaceAddress& entry) { return entry.name == "lo"; });
        ASSERT_NE(lo, entries.end());
        EXPECT_TRUE(lo->flags & interfaceLoopback);
        EXPECT_TRUE(lo->flags & interfaceUp);
        EXPECT_EQ(lo->family, addressFamilyLink);
        EXPECT_TRUE(lo->data.has_value());
    }

    LinuxInterfaceAddresses reader;
    std::vector<InterfaceAddress> entries;
    // The kernel sizes the datagrams of the first dump before it has seen the reader's buffer,
    // and packs later dumps into fewer, fuller ones; by the third read the buffers are grown.
    ASSERT_TRUE(reader.read(entries));
    ASSERT_TRUE(reader.read(entries));
    const std::size_t count = entries.size();
    const long long before = orrelin::testing::allocationCount();
    ASSERT_TRUE(reader.read(entries));
    EXPECT_EQ(orrelin::testing::allocationCount() - before, 0);
    EXPECT_EQ(entries.size(), count);  // (a link added in between would show up here)

    EXPECT_EQ(NetworkSampler::readCounters().count("lo"), 0u);
}

}  // namespace
}  // namespace orrelin::platform
