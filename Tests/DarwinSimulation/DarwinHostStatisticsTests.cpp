// The CPU and memory samplers on the simulated Mac, through the Mach host statistics: the load
// rules (nice as user, counters that wrap, processor order), the page counts read at the
// kernel's offsets, the processor array and host port given back, and a failing host.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "OrrelinCore/Samplers/CPUSampler.hpp"
#include "OrrelinCore/Samplers/MemorySampler.hpp"
#include "OrrelinPlatform/HostStatistics.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "SimulatedMacTest.hpp"
#include "Support/FakePlatform.hpp"

namespace orrelin::darwin_simulation {
namespace {

// Runs the CPU and memory samplers against a scripted Mac host. A test sets the figures in
// machine().host, or the kernel values for swap, and then samples through the same platform
// objects the program uses. CPU load is a difference between two readings, so a CPUSampler needs
// one sample to prime it before it gives a load; a MemorySampler answers at once. Table tests call
// freshMachine() for each row, so that neither figures nor call counts carry over.
constexpr std::uint32_t kMax = 0xFFFFFFFF;

class DarwinHostStatisticsTests : public SimulatedMacTest {};

TEST_F(DarwinHostStatisticsTests, CPULoadFollowsTheRulesThroughTheProcessorLoadArray) {
    struct Row {
        const char* label;
        std::vector<ProcessorTicks> before;
        std::vector<ProcessorTicks> after;
        CPUUsage expected;
    };
    // Ticks are in the order user, system, idle, nice. In the first row they grow by 100, 50, 800
    // and 50, 1000 in all, so user is (100 + 50) / 1000 = 0.15. With every counter wrapped they
    // grow by 2, 2, 11 and 1, so user is 3/16 = 0.1875. In the last row the first processor has
    // shares 0.3, 0.1 and 0.6 and the second did not move, which counts as idle; the averages over
    // both are 0.15, 0.05 and 0.8.
    const Row rows[] = {
        {"nice counts as user",
         {{100, 50, 800, 50}},
         {{200, 100, 1600, 100}},
         {0.15, 0.05, 0.8, {0.2}}},
        {"user wrapped: 2^32-6 to 6 is 12",
         {{kMax - 5, 0, 0, 0}},
         {{6, 0, 36, 0}},
         {0.25, 0, 0.75, {0.25}}},
        {"every counter wrapped",
         {{kMax, kMax, kMax - 3, kMax}},
         {{1, 1, 7, 0}},
         {0.1875, 0.125, 0.6875, {0.3125}}},
        // Counters past 2^31 are negative as the array's signed words: they must stay large.
        {"counters above 2^31 in kernel order",
         {{0x80000000u, 0x90000000u, 0xA0000000u, 0}, {7, 7, 7, 7}},
         {{0x80000000u + 30, 0x90000000u + 10, 0xA0000000u + 60, 0}, {7, 7, 7, 7}},
         {0.15, 0.05, 0.8, {0.4, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        {
            // The sampler lives only in this inner block, so outstanding() below is asked after it
            // has been destroyed.
            CPUSampler sampler(platform::machineHostStatistics());
            machine().host.processors = row.before;
            EXPECT_FALSE(sampler.sample());  // primes
            machine().host.processors = row.after;
            const std::optional<CPUUsage> usage = sampler.sample();
            ASSERT_TRUE(usage);
            EXPECT_DOUBLE_EQ(usage->user, row.expected.user);
            EXPECT_DOUBLE_EQ(usage->system, row.expected.system);
            EXPECT_DOUBLE_EQ(usage->idle, row.expected.idle);
            // Stops here on a mismatch, as the loop indexes both lists by the same count.
            ASSERT_EQ(usage->perCoreBusy.size(), row.expected.perCoreBusy.size());
            for (std::size_t i = 0; i < usage->perCoreBusy.size(); ++i) {
                EXPECT_DOUBLE_EQ(usage->perCoreBusy[i], row.expected.perCoreBusy[i]) << i;
            }
        }
        // Each array handed out was deallocated with its own address and byte size, and the
        // host port reference was given back.
        EXPECT_EQ(calls("host_processor_info"), 2);
        // One for each sample: the priming one has an array to give back as well.
        EXPECT_EQ(calls("vm_deallocate"), 2);
        EXPECT_TRUE(outstanding().empty());
    }
}

TEST_F(DarwinHostStatisticsTests, AFailingProcessorQueryGivesNoLoad) {
    CPUSampler sampler(platform::machineHostStatistics());
    machine().host.processors = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    EXPECT_FALSE(sampler.sample());
    machine().host.processorInfoFails = true;
    EXPECT_FALSE(sampler.sample());
    machine().host.processorInfoFails = false;
    machine().host.processors = {{2, 2, 2, 2}};  // a processor went away: primes again
    EXPECT_FALSE(sampler.sample());
    // Two ticks of user and two of idle since the reading that primed again, so there is a load to
    // report.
    machine().host.processors = {{4, 2, 4, 2}};
    ASSERT_TRUE(sampler.sample());
    // Only the successful queries handed out arrays.
    EXPECT_EQ(calls("vm_deallocate"), 3);
}

// 16 GiB, pages of 4096 bytes unless a row says otherwise.
constexpr std::uint64_t kTotal = 16ull << 30;

TEST_F(DarwinHostStatisticsTests, MemoryFiguresComeFromThePageCountsAtTheKernelsOffsets) {
    struct Row {
        const char* label;
        VMStatistics vm;
        long pageSize;
        MemoryUsage expected;
    };
    // App memory is internal less purgeable pages, cache is external plus purgeable, and used is
    // app, wired and compressed together: 980,000 + 200,000 + 50,000 pages in the first row. The
    // counts 1 to 5 there enter no figure, so a read at a neighbouring offset would show. In the
    // second row only 100 of the 500 purgeable pages can move, which leaves app at 0 and cache at
    // 30 + 100. The third adds up to 6,000,000 pages, about 24.6 GB, and used stops at the total.
    const Row rows[] = {
        {"purgeable pages move from app to cache",
         {.free = 1,
          .active = 2,
          .inactive = 3,
          .wire = 200'000,
          .purgeable = 20'000,
          .speculative = 4,
          .compressor = 50'000,
          .throttled = 5,
          .external = 300'000,
          .internal = 1'000'000},
         4096,
         {kTotal, (980'000ull + 200'000 + 50'000) * 4096, 980'000ull * 4096, 200'000ull * 4096,
          50'000ull * 4096, 320'000ull * 4096, 0, 0}},
        {"no more purgeable than anonymous pages",
         {.wire = 10, .purgeable = 500, .compressor = 20, .external = 30, .internal = 100},
         16384,
         {kTotal, 30ull * 16384, 0, 10ull * 16384, 20ull * 16384, 130ull * 16384, 0, 0}},
        {"used never beyond the total",
         {.wire = 3'000'000, .compressor = 2'000'000, .internal = 1'000'000},
         4096,
         {kTotal, kTotal, 1'000'000ull * 4096, 3'000'000ull * 4096, 2'000'000ull * 4096, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().host.vm = row.vm;
        machine().host.pageSize = row.pageSize;
        auto process = std::make_shared<testing::FakeProcessInfo>();
        // The total comes from the process information, not from the host's page counts.
        process->memory = kTotal;
        MemorySampler sampler(platform::machineHostStatistics(), process,
                              platform::machineKernelValues());
        EXPECT_EQ(sampler.sample(), std::optional<MemoryUsage>(row.expected));
    }
}

TEST_F(DarwinHostStatisticsTests, SwapComesFromTheWholeSwapUsageRecord) {
    struct Row {
        const char* label;
        std::function<void(Kernel&)> script;
        std::uint64_t swapTotal;
        std::uint64_t swapUsed;
    };
    const Row rows[] = {
        {"the record",
         [](Kernel& k) { k.setSwapUsage(4ull << 30, 3ull << 30, 1ull << 30, 4096, true); },
         4ull << 30, 1ull << 30},
        {"no swap record", [](Kernel&) {}, 0, 0},
        {"the read fails",
         [](Kernel& k) {
             k.setSwapUsage(4ull << 30, 3ull << 30, 1ull << 30, 4096, true);
             k.failing.insert("vm.swapusage");
         },
         0, 0},
        {"a shorter record is none",
         [](Kernel& k) {
             k.setSwapUsage(4ull << 30, 3ull << 30, 1ull << 30, 4096, true);
             // 24 bytes still hold the three 64-bit figures of the 32-byte record, yet a record
             // that is not whole is refused.
             k.values["vm.swapusage"].resize(24);
         },
         0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        // One wired page gives the 4096 bytes checked below, which shows that missing swap figures
        // do not take the rest of the reading with them.
        machine().host.vm.wire = 1;
        row.script(machine().kernel);
        auto process = std::make_shared<testing::FakeProcessInfo>();
        process->memory = kTotal;
        MemorySampler sampler(platform::machineHostStatistics(), process,
                              platform::machineKernelValues());
        const auto memory = sampler.sample();
        ASSERT_TRUE(memory);
        EXPECT_EQ(memory->wired, 4096u);
        EXPECT_EQ(memory->swapTotal, row.swapTotal);
        EXPECT_EQ(memory->swapUsed, row.swapUsed);
    }
}

TEST_F(DarwinHostStatisticsTests, AFailingOrShortVirtualMemoryRecordGivesNoMemory) {
    struct Row {
        const char* label;
        bool fails;
        std::uint32_t recordWords;
        bool present;
    };
    // In the last row the call itself succeeds, so the number of words filled in has to be checked
    // as well as the result.
    const Row rows[] = {
        {"the whole record", false, 38, true},
        {"the call fails", true, 38, false},
        {"an older kernel fills only the first 24 words", false, 24, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().host.vmStatisticsFails = row.fails;
        machine().host.vmRecordWords = row.recordWords;
        machine().host.vm = {.wire = 1, .compressor = 2, .external = 3, .internal = 4};
        auto process = std::make_shared<testing::FakeProcessInfo>();
        process->memory = kTotal;
        MemorySampler sampler(platform::machineHostStatistics(), process,
                              platform::machineKernelValues());
        EXPECT_EQ(sampler.sample().has_value(), row.present);
        // A failure or a short record is not tried again within the sample.
        EXPECT_EQ(calls("host_statistics64"), 1);
    }
}

}  // namespace
}  // namespace orrelin::darwin_simulation
