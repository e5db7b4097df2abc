// The simulated kernel's interface calls against what xnu does, read byte by byte at the offsets
// docs/platform/macos.md gives (never through the Darwin layer): the lists' byte counters rounded
// and cut for a program that is not Apple's and whole for a platform binary, the ifmib record
// whole for both, the messages of the NET_RT_IFLIST2 list in their order with their addresses,
// the ifmib name refused at every wrong level, and a buffer too small left as it was.
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/sysctl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Simulation/SimulatedMac.hpp"

namespace orrelin::darwin_simulation {
namespace {

constexpr unsigned kActive = 0x41;  // IFF_UP | IFF_RUNNING
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;

class DarwinKernelContractTests : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        setViolationHandler([](const std::string& text) { ADD_FAILURE() << text; });
    }
    void TearDown() override {
        for (const std::string& left : outstanding()) {
            ADD_FAILURE() << "leaked: " << left;
        }
        setViolationHandler({});
        reset();
    }
};

std::uint64_t load64(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::uint32_t load32(const void* bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(bytes) + offset, sizeof value);
    return value;
}

// The bytes a sysctl answers, asked for with the size it tells first.
std::vector<std::uint8_t> read(std::vector<int> name) {
    std::size_t size = 0;
    EXPECT_EQ(sysctl(name.data(), static_cast<u_int>(name.size()), nullptr, &size, nullptr, 0), 0);
    std::vector<std::uint8_t> bytes(size);
    EXPECT_EQ(sysctl(name.data(), static_cast<u_int>(name.size()), bytes.data(), &size, nullptr, 0),
              0);
    bytes.resize(size);
    return bytes;
}

const std::vector<int> kList = {4, 17, 0, 0, 6, 0};  // CTL_NET, PF_ROUTE, NET_RT_IFLIST2

// CTL_NET, PF_LINK, NETLINK_GENERIC, IFMIB_IFDATA, the index, IFDATA_GENERAL.
std::vector<int> ifmibName(int index) {
    return {4, 18, 0, 2, index, 1};
}

// Worked out by hand from ALIGN_BYTES (x = (uint32_t)P2ALIGN(x, 1024)) and COPYFIELD32.
TEST_F(DarwinKernelContractTests, CountersAsXnuHandsThemToAProcess) {
    struct Row {
        const char* label;
        bool platformBinary;
        std::uint64_t kernel;
        std::uint64_t listed;  // NET_RT_IFLIST2's if_data64
        std::uint32_t cut;     // getifaddrs' if_data
    };
    const Row rows[] = {
        {"not Apple's: rounded down to 1,024, cut to 32 bits", false, 5 * k2To32 + 4095, 3072,
         3072},
        {"not Apple's: less than 1,024 bytes is none", false, 1023, 0, 0},
        {"not Apple's: a multiple of 1,024 stays", false, 2048, 2048, 2048},
        {"a platform binary: whole in the list, cut in if_data", true, 5 * k2To32 + 4095,
         5 * k2To32 + 4095, 4095},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        machine().platformBinary = row.platformBinary;
        machine().network.interfaces = {
            {"en0", kActive, std::pair{row.kernel, row.kernel + 1024}, false}};
        const std::vector<std::uint8_t> list = read(kList);
        ASSERT_GE(list.size(), 160u);
        EXPECT_EQ(load64(list, 32 + 64), row.listed);         // ifm_data.ifi_ibytes
        EXPECT_EQ(load64(list, 32 + 72) - row.listed, 1024u);  // ifi_obytes, one step more
        const std::vector<std::uint8_t> record = read(ifmibName(1));
        ASSERT_EQ(record.size(), 180u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "en0");
        EXPECT_EQ(load64(record, 52 + 64), row.kernel);  // ifmd_data.ifi_ibytes: always whole
        EXPECT_EQ(load64(record, 52 + 72), row.kernel + 1024);

        ifaddrs* entries = nullptr;
        ASSERT_EQ(getifaddrs(&entries), 0);
        ASSERT_NE(entries, nullptr);
        ASSERT_NE(entries->ifa_data, nullptr);
        EXPECT_EQ(load32(entries->ifa_data, 40), row.cut);  // ifi_ibytes
        freeifaddrs(entries);
    }
}

// sysctl_iflist2: per interface its RTM_IFINFO2, an RTM_NEWADDR per address and an RTM_NEWMADDR2
// per multicast group; the next interface's RTM_IFINFO2 carries the last group's link-layer
// address as a stale RTA_GATEWAY, 14 bytes padded to 16, before its own RTA_IFP.
TEST_F(DarwinKernelContractTests, TheListHoldsEveryMessageOfSysctlIflist2) {
    machine().network.interfaces = {{"en0", kActive, std::pair{1ull, 2ull}},
                                    {"en1", kActive, std::pair{3ull, 4ull}, false},
                                    {"en2", kActive, std::pair{5ull, 6ull}}};
    const std::vector<std::uint8_t> list = read(kList);
    struct Message {
        std::uint8_t type;
        std::uint32_t addresses;
    };
    std::vector<Message> messages;
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 4 <= list.size();) {
        std::uint16_t length = 0;
        std::memcpy(&length, list.data() + at, sizeof length);
        ASSERT_GE(length, 20u);
        ASSERT_EQ(length % 4, 0u);
        EXPECT_EQ(list[at + 2], 5);  // RTM_VERSION
        messages.push_back({list[at + 3], load32(list.data(), at + 4)});
        starts.push_back(at);
        at += length;
    }
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {0x12, 0x10},               // en0: RTM_IFINFO2 with RTA_IFP
        {0x0c, 0x4 | 0x20 | 0x80},  // RTM_NEWADDR: netmask, address, broadcast
        {0x13, 0x2 | 0x10 | 0x20},  // RTM_NEWMADDR2: gateway, interface, group
        {0x12, 0x2 | 0x10},         // en1: the stale gateway, then RTA_IFP
        {0x12, 0x2 | 0x10},         // en2: en0's group's gateway is still there
        {0x0c, 0x4 | 0x20 | 0x80},
        {0x13, 0x2 | 0x10 | 0x20},
    };
    ASSERT_EQ(messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].type, expected[i].first);
        EXPECT_EQ(messages[i].addresses, expected[i].second);
    }
    // en1's message: the 14-byte gateway at 160, its own sockaddr_dl 16 bytes further on.
    const std::size_t en1 = starts[3];
    EXPECT_EQ(list[en1 + 160], 14);      // sa_len
    EXPECT_EQ(list[en1 + 160 + 1], 18);  // AF_LINK
    EXPECT_EQ(list[en1 + 176 + 1], 18);
    EXPECT_EQ(list[en1 + 176 + 5], 3);  // sdl_nlen
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data() + en1 + 176 + 8), 3), "en1");
}

// kern_newsysctl.c: a buffer too small fails with ENOMEM, copies nothing and sets the length to
// 0, for every kind of value.
TEST_F(DarwinKernelContractTests, ABufferTooSmallGetsNothing) {
    machine().network.interfaces = {{"en0", kActive, std::pair{1ull, 2ull}}};
    machine().kernel.setText("hw.model", "Macmini9,1");
    struct Row {
        const char* label;
        std::vector<int> name;  // empty: hw.model by name
    };
    const Row rows[] = {{"the interface list", kList}, {"an ifmib record", ifmibName(1)},
                        {"a value by name", {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::uint8_t> buffer(512, 0xA5);
        std::size_t size = 0;
        const auto call = [&](void* into) {
            return row.name.empty()
                       ? sysctlbyname("hw.model", into, &size, nullptr, 0)
                       : sysctl(const_cast<int*>(row.name.data()),
                                static_cast<u_int>(row.name.size()), into, &size, nullptr, 0);
        };
        ASSERT_EQ(call(nullptr), 0);
        ASSERT_GT(size, 1u);
        size -= 1;
        errno = 0;
        EXPECT_EQ(call(buffer.data()), -1);
        EXPECT_EQ(errno, ENOMEM);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(512, 0xA5));
    }
}

// sysctl_ifdata and make_ifmibdata: only {CTL_NET, PF_LINK, NETLINK_GENERIC, IFMIB_IFDATA, index,
// IFDATA_GENERAL} of a present interface answers.
TEST_F(DarwinKernelContractTests, TheIfmibRecordAnswersOnlyItsOwnName) {
    struct Row {
        const char* label;
        std::vector<int> name;
        std::optional<int> refusal;
        int error;  // 0: answered
    };
    const Row rows[] = {
        {"the record of index 7", {4, 18, 0, 2, 7, 1}, std::nullopt, 0},
        {"IFMIB_SYSTEM for IFMIB_IFDATA", {4, 18, 0, 1, 7, 1}, std::nullopt, ENOENT},
        {"IFMIB_IFALLDATA for IFMIB_IFDATA", {4, 18, 0, 3, 7, 1}, std::nullopt, ENOENT},
        {"a protocol other than NETLINK_GENERIC", {4, 18, 1, 2, 7, 1}, std::nullopt, ENOENT},
        {"IFDATA_LINKSPECIFIC for IFDATA_GENERAL", {4, 18, 0, 2, 7, 2}, std::nullopt, ENOENT},
        {"no interface of that index", {4, 18, 0, 2, 8, 1}, std::nullopt, ENOENT},
        {"index 0", {4, 18, 0, 2, 0, 1}, std::nullopt, ENOENT},
        {"no kind", {4, 18, 0, 2, 7}, std::nullopt, EINVAL},
        {"refused", {4, 18, 0, 2, 7, 1}, EPERM, EPERM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        machine().network.interfaces = {{"en0", kActive, std::pair{1ull, 2ull}, true, 7}};
        machine().network.ifmibError = row.refusal;
        std::vector<int> name = row.name;
        std::vector<std::uint8_t> record(180);
        std::size_t size = record.size();
        errno = 0;
        const int result =
            sysctl(name.data(), static_cast<u_int>(name.size()), record.data(), &size, nullptr, 0);
        EXPECT_EQ(result, row.error == 0 ? 0 : -1);
        EXPECT_EQ(errno, row.error);
    }
}

}  // namespace
}  // namespace orrelin::darwin_simulation
