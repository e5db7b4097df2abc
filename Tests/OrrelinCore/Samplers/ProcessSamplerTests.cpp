// The process sampler on a made-up table: priming, shares, pids reused, users without names,
// and the count sampler's absences.
#include "OrrelinCore/Samplers/ProcessSampler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

using namespace std::chrono_literals;

// Builds a process with the given processor time in whole seconds. Parent, state, thread count and
// start key are the same for all records, so a test changes only the field it is about.
platform::ProcessRecord record(std::int32_t pid, std::uint64_t cpuSeconds, std::uint64_t resident,
                               std::uint32_t uid = 501) {
    platform::ProcessRecord result;
    result.pid = pid;
    result.parentPid = 1;
    result.name = "p" + std::to_string(pid);
    result.uid = uid;
    result.state = 'S';
    result.cpuNanoseconds = cpuSeconds * 1'000'000'000;
    result.residentBytes = resident;
    result.threads = 1;
    // With one fixed start key, a pid seen in two samples counts as the same process unless a test
    // changes the key.
    result.startKey = 100;
    return result;
}

// The table and clock have default initialisers, which run before the constructor's body, so the
// body can fill the table although it is declared further down.
class ProcessSamplerTests : public ::testing::Test {
protected:
    ProcessSamplerTests() {
        table->users = {{501, "ada"}};
        // Pid 10 has used the most processor time but pid 11 holds the most memory, so the two
        // lists must come out in different orders.
        table->records = {record(10, 5, 300), record(11, 1, 900), record(12, 0, 100)};
    }

    std::shared_ptr<testing::FakeProcessTable> table =
        std::make_shared<testing::FakeProcessTable>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
};

TEST_F(ProcessSamplerTests, SharesAreOfOneProcessorOverTheInterval) {
    // The first argument limits the length of each list, here two of the three processes.
    ProcessSampler sampler(2, table, clock);
    EXPECT_EQ(sampler.sample(), std::nullopt);  // one reading measures no share
    table->records[0].cpuNanoseconds =
        *table->records[0].cpuNanoseconds + 6'000'000'000;  // 3 of 2 s
    table->records[1].cpuNanoseconds = *table->records[1].cpuNanoseconds + 1'000'000'000;
    // The shares divide by this manual step: 6 s of processor time over 2 s gives 3.0, and 1 s
    // over 2 s gives 0.5.
    clock->advance(2s);
    const std::optional<Processes> processes = sampler.sample();
    ASSERT_TRUE(processes);
    // Pid 12 used no time in the interval and holds the least memory, so the limit of two drops it
    // from both lists.
    ASSERT_EQ(processes->byCPU.size(), 2u);
    EXPECT_EQ(processes->byCPU[0].pid, 10);
    EXPECT_DOUBLE_EQ(*processes->byCPU[0].cpu, 3.0);  // three processors' worth
    EXPECT_EQ(processes->byCPU[1].pid, 11);
    EXPECT_DOUBLE_EQ(*processes->byCPU[1].cpu, 0.5);
    ASSERT_EQ(processes->byMemory.size(), 2u);
    EXPECT_EQ(processes->byMemory[0].pid, 11);
    EXPECT_EQ(processes->byMemory[1].pid, 10);
    // The memory list carries the measured share too, not only the list ordered by it.
    EXPECT_EQ(processes->byMemory[1].cpu, processes->byCPU[0].cpu);
    EXPECT_EQ(processes->byCPU[0].user, "ada");
}

TEST_F(ProcessSamplerTests, ANewProcessOrAReusedPidHasNoShare) {
    struct Row {
        const char* name;
        void (*change)(std::vector<platform::ProcessRecord>&);
        std::int32_t unmeasured;
    };
    // The reused pid is given 1000 s of processor time. Compared with the old 5 s it would show a
    // share of 995 over the one-second interval and head the list, so the start key has to stop
    // the comparison.
    const Row rows[] = {
        {"a pid reused by a later start",
         [](auto& records) {
             records[0].startKey = 999;
             records[0].cpuNanoseconds = 1'000'000'000'000;
         },
         10},
        {"a process that was not there",
         [](auto& records) { records.push_back(record(13, 1000, 1)); }, 13},
        {"a time that went backwards", [](auto& records) { records[0].cpuNanoseconds = 0; }, 10},
        {"a time that could not be read", [](auto& records) { records[0].cpuNanoseconds.reset(); },
         10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        table->records = {record(10, 5, 300), record(11, 1, 900)};
        // A new sampler for each row starts without an earlier reading. The limit of 5 is above
        // the three records at most, so a pid missing from the CPU list was left out for want of a
        // share, not cut by the limit.
        ProcessSampler sampler(5, table, clock);
        ASSERT_EQ(sampler.sample(), std::nullopt);
        row.change(table->records);
        // Index 1 is still pid 11 after the change, since a new record is appended at the end. It
        // gains 1 s in 1 s, which gives the CPU list one measured entry.
        table->records[1].cpuNanoseconds = *table->records[1].cpuNanoseconds + 1'000'000'000;
        clock->advance(1s);
        const std::optional<Processes> processes = sampler.sample();
        ASSERT_TRUE(processes);
        // Listed by CPU is the process measured twice as the same one; the changed one only by
        // memory, without a share.
        ASSERT_FALSE(processes->byCPU.empty());
        EXPECT_EQ(processes->byCPU[0].pid, 11);
        for (const ProcessUsage& usage : processes->byCPU) {
            EXPECT_NE(usage.pid, row.unmeasured);
        }
        const auto unmeasured =
            std::find_if(processes->byMemory.begin(), processes->byMemory.end(),
                         [&](const ProcessUsage& usage) { return usage.pid == row.unmeasured; });
        ASSERT_NE(unmeasured, processes->byMemory.end());
        EXPECT_EQ(unmeasured->cpu, std::nullopt);
    }
}

TEST_F(ProcessSamplerTests, AUidWithoutANameIsListedWithoutOneAndAskedOnce) {
    // With 5000 bytes this process is the largest, so it takes the single place in the memory
    // list. Its uid 777 is not among the table's users.
    table->records.push_back(record(20, 0, 5000, 777));
    ProcessSampler sampler(1, table, clock);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    for (int i = 0; i < 3; ++i) {
        clock->advance(1s);
        const std::optional<Processes> processes = sampler.sample();
        ASSERT_TRUE(processes);
        ASSERT_EQ(processes->byMemory.size(), 1u);
        EXPECT_EQ(processes->byMemory[0].pid, 20);
        EXPECT_EQ(processes->byMemory[0].uid, 777u);
        EXPECT_EQ(processes->byMemory[0].user, std::nullopt);
    }
    // The failed lookup is remembered like a found name: three samples list pid 20, yet 777 is
    // looked up once.
    EXPECT_EQ(table->userNameCalls, 2);  // 777 and 501, each once
}

TEST_F(ProcessSamplerTests, NoneAskedForListsNoneAndAnUnlistableTableIsAbsent) {
    // A limit of zero still needs the priming sample. After it the result is present with two
    // empty lists, which differs from an absent one.
    ProcessSampler none(0, table, clock);
    ASSERT_EQ(none.sample(), std::nullopt);
    clock->advance(1s);
    const std::optional<Processes> processes = none.sample();
    ASSERT_TRUE(processes);
    EXPECT_TRUE(processes->byCPU.empty());
    EXPECT_TRUE(processes->byMemory.empty());

    ProcessSampler sampler(3, table, clock);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    // A failed listing also discards the earlier reading. The next good listing therefore counts
    // as a first one and gives nothing, instead of measuring across the gap.
    table->listable = false;
    clock->advance(1s);
    EXPECT_EQ(sampler.sample(), std::nullopt);
    table->listable = true;
    clock->advance(1s);
    EXPECT_EQ(sampler.sample(), std::nullopt);  // primed afresh after the failure
}

TEST(ProcessCountSamplerTests, CarriesEachCountAndIsAbsentWithoutAny) {
    const auto table = std::make_shared<testing::FakeProcessTable>();
    ProcessCountSampler sampler(table);
    EXPECT_EQ(sampler.sample(), std::nullopt);
    // One missing count stays absent in its own place and does not make the whole sample absent.
    table->countValues = {412, 1500, 3, std::nullopt};
    EXPECT_EQ(sampler.sample(), (ProcessCounts{412, 1500, 3, std::nullopt}));
    // The counts come from their own call, without listing the processes.
    EXPECT_EQ(table->listCalls, 0);

    // The blocked threads from the host statistics' latest read, where the table has none.
    const auto host = std::make_shared<testing::FakeHostStatistics>();
    // The host's 5 fills only the fourth place; the three counts the table does have are kept.
    host->blocked = 5;
    ProcessCountSampler withHost(table, host);
    EXPECT_EQ(withHost.sample(), (ProcessCounts{412, 1500, 3, 5}));
}

}  // namespace
}  // namespace orrelin
