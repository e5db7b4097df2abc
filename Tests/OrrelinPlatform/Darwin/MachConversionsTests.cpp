// The conversions of the macOS kernel's records, run on records built byte by byte at the
// offsets the kernel uses, so that a mirror whose fields drift or swap reads the wrong bytes.
#include "OrrelinPlatform/Darwin/MachConversions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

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

}  // namespace
}  // namespace orrelin::platform
