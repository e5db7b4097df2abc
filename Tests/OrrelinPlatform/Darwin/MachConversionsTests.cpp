// The conversions of the macOS kernel's records, run on records built byte by byte at the
// offsets the kernel uses, so that a mirror whose fields drift or swap reads the wrong bytes.
#include "OrrelinPlatform/Darwin/MachConversions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace orrelin::platform {
namespace {

// A record of `Size` bytes laid out by offset, in the machine's byte order as the kernel writes
// it. Every byte starts as 0xA5, so a field read from the wrong place shows a value never put.
template <std::size_t Size>
class RecordImage {
public:
    RecordImage() { bytes_.fill(0xA5); }

    void put32(std::size_t offset, std::uint32_t value) { put(offset, value); }
    void put64(std::size_t offset, std::uint64_t value) { put(offset, value); }

    template <class Record>
    [[nodiscard]] Record as() const {
        static_assert(sizeof(Record) == Size);
        Record record;
        std::memcpy(&record, bytes_.data(), Size);
        return record;
    }

private:
    template <class Value>
    void put(std::size_t offset, Value value) {
        ASSERT_LE(offset + sizeof value, Size);
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }

    std::array<unsigned char, Size> bytes_;
};

TEST(MachConversionsTests, TurnsTheProcessorLoadArrayIntoTickRecords) {
    struct Row {
        std::string name;
        std::vector<std::int32_t> words;
        std::uint32_t processorCount;
        bool ok;
        std::vector<CPUTicks> expected;
    };
    const Row rows[] = {
        {"two processors, each record in the order user, system, idle, nice",
         {11, 12, 13, 14, 21, 22, 23, 24},
         2,
         true,
         {{11, 12, 13, 14}, {21, 22, 23, 24}}},
        {"counters past 2^31 arrive as negative words and stay large",
         {-6, -1, 2147483647, -2147483647 - 1},
         1,
         true,
         {{4294967290u, 4294967295u, 2147483647u, 2147483648u}}},
        {"words past the reported processors are ignored",
         {1, 2, 3, 4, 9, 9, 9, 9},
         1,
         true,
         {{1, 2, 3, 4}}},
        {"no processors", {}, 0, true, {}},
        {"an array shorter than the processors it reports", {1, 2, 3, 4, 5, 6, 7}, 2, false, {}},
        {"an array with no record for its one processor", {}, 1, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A vector left over from a larger machine: its stale records must not survive.
        std::vector<CPUTicks> ticks(5, CPUTicks{7, 7, 7, 7});
        ASSERT_EQ(ticksFromProcessorLoad(row.words, row.processorCount, ticks), row.ok);
        if (row.ok) {
            EXPECT_EQ(ticks, row.expected);
        }
    }
}

TEST(MachConversionsTests, ReadsThePageCountsAtTheKernelsOffsets) {
    RecordImage<152> image;
    // Every field gets a value of its own, so that reading a neighbour shows.
    const std::size_t pageCountOffsets[] = {0, 4, 8, 12, 88, 92, 128, 132, 136, 140};
    for (std::size_t offset : pageCountOffsets) {
        image.put32(offset, static_cast<std::uint32_t>(1000 + offset));
    }
    for (std::size_t offset = 16; offset <= 80; offset += 8) {
        image.put64(offset, 0x100000000ull + offset);
    }
    for (std::size_t offset : {96, 104, 112, 120, 144}) {
        image.put64(offset, 0x200000000ull + offset);
    }
    // The largest 32-bit page count must widen, not wrap or sign-extend.
    image.put32(140, 0xFFFFFFFFu);

    const VMPageCounts counts = pageCountsFromVMStatistics(image.as<mach::vm_statistics64>());

    EXPECT_EQ(counts.wire, 1012u);              // wire_count at 12
    EXPECT_EQ(counts.purgeable, 1088u);         // purgeable_count at 88, after the 64-bit purges
    EXPECT_EQ(counts.compressor, 1128u);        // compressor_page_count at 128
    EXPECT_EQ(counts.external, 1136u);          // external_page_count at 136
    EXPECT_EQ(counts.internal, 0xFFFFFFFFull);  // internal_page_count at 140
}

TEST(MachConversionsTests, ReadsTheSwapUsageAtTheKernelsOffsets) {
    RecordImage<32> image;
    image.put64(0, 0x0000000280000000ull);   // xsu_total: 10 GiB, beyond 32 bits
    image.put64(8, 0x0000000100000000ull);   // xsu_avail
    image.put64(16, 0x0000000180000000ull);  // xsu_used
    image.put32(24, 4096);                   // xsu_pagesize
    image.put32(28, 1);                      // xsu_encrypted

    const XswUsage usage = swapUsageFromRecord(image.as<mach::xsw_usage>());

    EXPECT_EQ(usage.xsu_total, 0x0000000280000000ull);
    EXPECT_EQ(usage.xsu_avail, 0x0000000100000000ull);
    EXPECT_EQ(usage.xsu_used, 0x0000000180000000ull);
    EXPECT_EQ(usage.xsu_pagesize, 4096u);
    EXPECT_EQ(usage.xsu_encrypted, 1u);
}

TEST(MachConversionsTests, ReadsTheByteCountersOfTheInterfaceStatistics) {
    struct Row {
        std::string name;
        std::uint32_t received;
        std::uint32_t sent;
    };
    const Row rows[] = {
        {"ordinary counters", 123456789u, 987654321u},
        {"counters about to wrap", 0xFFFFFFFFu, 0xFFFFFFFEu},
        {"counters just wrapped", 0u, 1u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordImage<96> image;
        // Packets, errors, multicasts and the rest around the byte counters, each distinct.
        for (std::size_t offset = 8; offset < 96; offset += 4) {
            image.put32(offset, static_cast<std::uint32_t>(70000 + offset));
        }
        image.put32(40, row.received);  // ifi_ibytes
        image.put32(44, row.sent);      // ifi_obytes

        EXPECT_EQ(linkDataFromIfData(image.as<mach::if_data>()),
                  (LinkData{row.received, row.sent}));
    }
}

using Bytes = std::vector<std::uint8_t>;

// One RTM_IFINFO2 message laid out byte by byte: the 160-byte if_msghdr2 (its if_data64 at 32,
// the byte counters at 32 + 64 and 32 + 72, everything else 0xA5), then a sockaddr_dl with the
// name, padded to 4 bytes.
Bytes interfaceMessage(std::string_view name, std::uint32_t flags, std::uint64_t received,
                       std::uint64_t sent, std::int32_t addresses = 0x10) {
    const std::size_t linkLength = std::max<std::size_t>(20, 8 + name.size());
    Bytes message(160 + (linkLength + 3) / 4 * 4, 0xA5);
    const auto put = [&](std::size_t offset, auto value) {
        std::memcpy(message.data() + offset, &value, sizeof value);
    };
    put(0, static_cast<std::uint16_t>(message.size()));
    message[2] = 5;
    message[3] = 0x12;
    put(4, addresses);
    put(8, flags);
    put(12, std::uint16_t{7});
    put(96, received);
    put(104, sent);
    std::uint8_t* link = message.data() + 160;
    std::fill(link, message.data() + message.size(), 0);
    link[0] = static_cast<std::uint8_t>(linkLength);
    link[1] = 18;
    link[5] = static_cast<std::uint8_t>(name.size());
    std::memcpy(link + 8, name.data(), name.size());
    return message;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

TEST(MachConversionsTests, ReadsTheInterfacesOfTheRoutingList) {
    constexpr std::uint64_t k2To40 = std::uint64_t{1} << 40;
    const Bytes en0 = interfaceMessage("en0", 0x8863, k2To40 + 5, 3);
    Bytes multicast(36, 0);
    multicast[0] = 36;
    multicast[3] = 0x13;  // RTM_NEWMADDR2
    Bytes garbledLength = en0;
    garbledLength[0] = 2;
    garbledLength[1] = 0;
    struct Row {
        const char* name;
        Bytes bytes;
        bool whole;
        std::vector<ListedInterface> interfaces;
    };
    const Row rows[] = {
        {"interfaces and a multicast record between them",
         joined({en0, multicast, interfaceMessage("utun12", 0x51, 1, 2)}),
         true,
         {{"en0", 0x8863, 7, LinkData{k2To40 + 5, 3}}, {"utun12", 0x51, 7, LinkData{1, 2}}}},
        {"a name longer than sdl_data",
         interfaceMessage("en12345678901", 1, 1, 1),
         true,
         {{"en12345678901", 1, 7, LinkData{1, 1}}}},
        {"no link-layer address", interfaceMessage("en0", 1, 1, 1, 0), true, {}},
        {"an address of a lower bit first is stepped over",
         [] {
             // RTA_DST and RTA_IFP: a 16-byte address, then the sockaddr_dl.
             Bytes message = interfaceMessage("en0", 1, 1, 1, 0x11);
             Bytes address(16, 0);
             address[0] = 16;
             address[1] = 2;
             message.insert(message.begin() + 160, address.begin(), address.end());
             const auto length = static_cast<std::uint16_t>(message.size());
             std::memcpy(message.data(), &length, sizeof length);
             return message;
         }(),
         true,
         {{"en0", 1, 7, LinkData{1, 1}}}},
        {"a gateway of 14 bytes first takes 16",
         [] {
             // RTA_GATEWAY and RTA_IFP: a multicast group's sockaddr_dl (8 bytes and a 6-byte
             // address, no name), padded to 16, then the interface's.
             Bytes message = interfaceMessage("en1", 1, 1, 1, 0x12);
             Bytes gateway(16, 0);
             gateway[0] = 14;
             gateway[1] = 18;
             gateway[6] = 6;
             message.insert(message.begin() + 160, gateway.begin(), gateway.end());
             const auto length = static_cast<std::uint16_t>(message.size());
             std::memcpy(message.data(), &length, sizeof length);
             return message;
         }(),
         true,
         {{"en1", 1, 7, LinkData{1, 1}}}},
        {"a name of sixteen bytes", interfaceMessage("abcdefghijklmnop", 1, 1, 1), true, {}},
        {"an empty name", interfaceMessage("", 1, 1, 1), true, {}},
        {"a message too short for its header", Bytes(en0.begin(), en0.begin() + 100), false, {}},
        {"a length shorter than the length field", garbledLength, false, {}},
        {"a message past the end keeps what came before",
         joined({en0, Bytes(en0.begin(), en0.end() - 1)}),
         false,
         {{"en0", 0x8863, 7, LinkData{k2To40 + 5, 3}}}},
        {"nothing", {}, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ListedInterface> interfaces;
        EXPECT_EQ(interfacesFromIfList2(row.bytes, interfaces), row.whole);
        EXPECT_EQ(interfaces, row.interfaces);
    }
}

// Only RTM_IFINFO2 messages are interfaces: a message of any other type is stepped over by its
// length, even one as long as an interface's and laid out like one (the address messages
// RTM_NEWADDR and RTM_NEWMADDR2 of the same list, or the older RTM_IFINFO).
TEST(MachConversionsTests, OnlyInterfaceMessagesAreInterfaces) {
    for (int type = 0; type < 256; ++type) {
        SCOPED_TRACE(type);
        Bytes message = interfaceMessage("en0", 0x8863, 10, 20);
        message[3] = static_cast<std::uint8_t>(type);
        const Bytes list = joined({message, interfaceMessage("en1", 1, 3, 4)});
        std::vector<ListedInterface> interfaces;
        ASSERT_TRUE(interfacesFromIfList2(list, interfaces));
        std::vector<ListedInterface> expected{{"en1", 1, 7, LinkData{3, 4}}};
        if (type == 0x12) {
            expected.insert(expected.begin(), {"en0", 0x8863, 7, LinkData{10, 20}});
        }
        EXPECT_EQ(interfaces, expected);
    }
}

// The ifmib record of one interface, laid out byte by byte: its name at 0, every other byte
// 0xA5 but the byte counters of its if_data64 at 52 + 64 and 52 + 72.
TEST(MachConversionsTests, ReadsTheWholeCountersOfTheInterfaceRecord) {
    constexpr std::uint64_t k2To40 = std::uint64_t{1} << 40;
    const auto record = [](std::string_view name) {
        Bytes bytes(180, 0xA5);
        std::fill(bytes.begin(), bytes.begin() + 16, 0);
        std::memcpy(bytes.data(), name.data(), name.size());
        const std::uint64_t received = k2To40 + 3;
        const std::uint64_t sent = 6 * (std::uint64_t{1} << 30) + 1;
        std::memcpy(bytes.data() + 116, &received, sizeof received);
        std::memcpy(bytes.data() + 124, &sent, sizeof sent);
        return bytes;
    };
    Bytes shortRecord = record("en0");
    shortRecord.pop_back();
    struct Row {
        const char* label;
        Bytes bytes;
        std::string_view name;
        WholeCounters result;
    };
    const Row rows[] = {
        {"the interface's own", record("en0"), "en0", WholeCounters::read},
        {"a name of fifteen bytes", record("abcdefghijklmno"), "abcdefghijklmno",
         WholeCounters::read},
        {"another interface's: the index was given again", record("en10"), "en1",
         WholeCounters::gone},
        {"a prefix of the name is another name", record("en1"), "en10", WholeCounters::gone},
        {"one byte short of a record", shortRecord, "en0", WholeCounters::unavailable},
        {"nothing", {}, "en0", WholeCounters::unavailable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        LinkData data{7, 8, 32};
        EXPECT_EQ(wholeCountersFromIfMibData(row.bytes, row.name, data), row.result);
        if (row.result == WholeCounters::read) {
            EXPECT_EQ(data, (LinkData{k2To40 + 3, 6 * (std::uint64_t{1} << 30) + 1, 64}));
        } else {
            EXPECT_EQ(data, (LinkData{7, 8, 32}));  // untouched
        }
    }
}

// Every truncation of a good list either fails or yields a prefix of its interfaces.
TEST(MachConversionsTests, EveryTruncationOfTheRoutingListIsSafe) {
    const Bytes list =
        joined({interfaceMessage("en0", 1, 10, 20), interfaceMessage("en1", 1, 30, 40)});
    for (std::size_t size = 0; size <= list.size(); ++size) {
        SCOPED_TRACE(size);
        std::vector<ListedInterface> interfaces;
        (void)interfacesFromIfList2(std::span<const std::uint8_t>(list).first(size), interfaces);
        ASSERT_LE(interfaces.size(), 2u);
        if (!interfaces.empty()) {
            EXPECT_EQ(interfaces[0].name, "en0");
        }
    }
}

}  // namespace
}  // namespace orrelin::platform
