#include "OrrelinCore/SystemSampler.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinCore/internal/SystemSamplerPlatform.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/FakePlatform.hpp"
#include "Support/FakeSMC.hpp"
#include "Support/RootMount.hpp"

namespace orrelin {
namespace {

using namespace std::chrono_literals;
using testing::FakeHostStatistics;
using testing::FakeInterfaceAddresses;
using testing::FakeKernelValues;
using testing::FakeMountedVolumes;
using testing::FakePowerSources;
using testing::FakeProcessInfo;
using testing::ManualClock;

platform::MountedVolume volume(std::string path, std::string name, std::int64_t total) {
    platform::MountedVolume result;
    result.lastPathComponent = path == "/" ? "/" : path.substr(path.rfind('/') + 1);
    result.path = std::move(path);
    result.resources = platform::VolumeResourceValues{std::move(name), total, total / 2, true};
    return result;
}

// A made-up machine with two processors, an interface, memory and one volume, on a clock that
// moves only when the test moves it.
class SystemSamplerTests : public ::testing::Test {
protected:
    SystemSamplerTests() {
        host->ticks = std::vector<CPUTicks>{{100, 50, 800, 50}, {10, 10, 10, 10}};
        host->pages = platform::VMPageCounts{1000, 500, 3000, 2000, 200};
        process->memory = 64ull << 30;
        interfaces->setLink("en0", 1000, 500);
        volumes->volumes = std::vector{volume("/", "System", 1000)};
        storage->setDisk("nvme0n1", 4096, 8192);
        load->averages = {0.75, 0.5, 0.25};
    }

    SystemSampler::Platform platform() const {
        return {host,    process, kernel,  powerSources, interfaces,
                volumes, clock,   storage, load,         pressure, processTable};
    }

    SystemSampler make(SystemSampler::Duration interval, SensorSource source) const {
        return SystemSampler(interval, std::move(source), platform());
    }

    // The sampler under test never opens the machine's SMC.
    testing::FakeSMC smc;
    std::shared_ptr<FakeHostStatistics> host = std::make_shared<FakeHostStatistics>();
    std::shared_ptr<FakeProcessInfo> process = std::make_shared<FakeProcessInfo>();
    std::shared_ptr<FakeKernelValues> kernel = std::make_shared<FakeKernelValues>();
    std::shared_ptr<FakePowerSources> powerSources = std::make_shared<FakePowerSources>();
    std::shared_ptr<FakeInterfaceAddresses> interfaces = std::make_shared<FakeInterfaceAddresses>();
    std::shared_ptr<FakeMountedVolumes> volumes = std::make_shared<FakeMountedVolumes>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<testing::FakeBlockStorage> storage =
        std::make_shared<testing::FakeBlockStorage>();
    std::shared_ptr<testing::FakeLoadAverages> load = std::make_shared<testing::FakeLoadAverages>();
    std::shared_ptr<testing::FakePressureStall> pressure =
        std::make_shared<testing::FakePressureStall>();
    std::shared_ptr<testing::FakeProcessTable> processTable =
        std::make_shared<testing::FakeProcessTable>();
};

TEST_F(SystemSamplerTests, TheFirstSnapshotHasNoRatesButListsTheVolumes) {
    SystemSampler sampler = make(3600s, SensorSource::direct());
    const SystemSnapshot first = sampler.sample();
    EXPECT_FALSE(first.cpu);
    EXPECT_FALSE(first.network);
    EXPECT_FALSE(first.disks);
    EXPECT_EQ(first.load, (LoadAverage{0.75, 0.5, 0.25}));  // needs no earlier reading
    ASSERT_EQ(first.volumes.size(), 1u);
    EXPECT_EQ(first.volumes[0].name, "System");
    ASSERT_TRUE(first.memory);
    EXPECT_EQ(first.memory->wired, 1000u * 4096);
    EXPECT_EQ(first.uptime, clock->uptime);
    EXPECT_EQ(first.timestamp, clock->date);

    host->ticks = std::vector<CPUTicks>{{200, 100, 1600, 100}, {10, 10, 10, 10}};
    interfaces->setLink("en0", 3000, 1000);
    clock->advance(2s);
    const SystemSnapshot second = sampler.sample();
    ASSERT_TRUE(second.cpu);
    EXPECT_EQ(second.cpu->perCoreBusy, (std::vector<double>{0.2, 0.0}));
    ASSERT_TRUE(second.network);
    EXPECT_EQ(*second.network, (NetworkThroughput{1000, 250, {{"en0", 1000, 250, 3000, 1000}}}));
    EXPECT_EQ(second.timestamp, first.timestamp + 2s);
    EXPECT_EQ(second.disks, (DiskThroughput{0, 0, {{"nvme0n1", 0, 0, 4096, 8192}}}));
}

// The disk figures cover the time between two samples, on the sampler's clock; the load averages
// are read afresh every time.
TEST_F(SystemSamplerTests, DiskThroughputAndLoadAveragesFollowEachSample) {
    SystemSampler sampler = make(3600s, SensorSource::direct());
    (void)sampler.sample();
    clock->advance(4s);
    storage->setDisk("nvme0n1", 4096 + 40'000, 8192 + 4'000'000);
    load->averages = {3, 2, 1};
    const SystemSnapshot second = sampler.sample();
    ASSERT_TRUE(second.disks);
    EXPECT_EQ(second.disks->bytesReadPerSecond, 10'000);
    EXPECT_EQ(second.disks->bytesWrittenPerSecond, 1'000'000);
    EXPECT_EQ(second.load, (LoadAverage{3, 2, 1}));
    load->count = -1;
    storage->fails = true;
    clock->advance(1s);
    const SystemSnapshot third = sampler.sample();
    EXPECT_FALSE(third.load);
    EXPECT_FALSE(third.disks);
}

TEST_F(SystemSamplerTests, CountsComeEverySampleAndProcessesOnlyWhenAskedForOncePerInterval) {
    processTable->countValues = {300, 900, 4, 1};
    platform::ProcessRecord busy;
    busy.pid = 42;
    busy.name = "cc1plus";
    busy.cpuNanoseconds = 0;
    busy.residentBytes = 1 << 20;
    processTable->records = {busy};
    SystemSampler sampler = make(60s, SensorSource::direct());

    const SystemSnapshot plain = sampler.sample();
    EXPECT_EQ(plain.processCounts, (ProcessCounts{300, 900, 4, 1}));
    EXPECT_EQ(plain.processes, std::nullopt);
    EXPECT_EQ(processTable->listCalls, 0);  // the steady sample reads no process

    sampler.setProcesses(5, 10s);
    EXPECT_EQ(sampler.sample().processes, std::nullopt);  // the first reading primes
    clock->advance(1s);
    processTable->records[0].cpuNanoseconds = 500'000'000;
    const SystemSnapshot listed = sampler.sample();
    ASSERT_TRUE(listed.processes);
    ASSERT_EQ(listed.processes->byCPU.size(), 1u);
    EXPECT_DOUBLE_EQ(*listed.processes->byCPU[0].cpu, 0.5);
    EXPECT_EQ(processTable->listCalls, 2);

    EXPECT_EQ(listed.processCounts, (ProcessCounts{300, 900, 4, 1}));  // the table's own count

    clock->advance(9s);
    EXPECT_EQ(sampler.sample().processes, listed.processes);  // reused within the interval
    EXPECT_EQ(processTable->listCalls, 2);
    clock->advance(1s);
    ASSERT_TRUE(sampler.sample().processes);
    EXPECT_EQ(processTable->listCalls, 3);

    sampler.setProcesses(0, 10s);
    clock->advance(20s);
    EXPECT_EQ(sampler.sample().processes, std::nullopt);
    EXPECT_EQ(processTable->listCalls, 3);

    // A platform that counts processes only by listing them (Linux): the list's count.
    processTable->countValues.processes.reset();
    EXPECT_EQ(sampler.sample().processCounts, (ProcessCounts{std::nullopt, 900, 4, 1}));
    sampler.setProcesses(5, 10s);
    static_cast<void>(sampler.sample());
    clock->advance(1s);
    EXPECT_EQ(sampler.sample().processCounts, (ProcessCounts{1, 900, 4, 1}));
}

TEST_F(SystemSamplerTests, TheVolumeListIsRefreshedOncePerInterval) {
    struct Row {
        SystemSampler::Duration interval;
        std::chrono::nanoseconds wait;
        bool refreshed;
    };
    const Row rows[] = {
        {60s, 10s, false},  {60s, 59'999ms, false},
        {60s, 60s, true},  // reached when the elapsed time is not less than the interval
        {60s, 3600s, true}, {0s, 0s, true},  // interval zero: every call lists the volumes
        {0s, 1ns, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "interval " << row.interval.count() << " s, wait "
                                          << row.wait.count() << " ns");
        volumes->calls = 0;
        volumes->volumes = std::vector{volume("/", "System", 1000)};
        SystemSampler sampler = make(row.interval, SensorSource::direct());
        (void)sampler.sample();
        // A volume mounted in between shows only once the list is refreshed.
        volumes->volumes->push_back(volume("/media/stick", "Stick", 10));
        clock->advance(row.wait);
        const SystemSnapshot later = sampler.sample();
        EXPECT_EQ(volumes->calls, row.refreshed ? 2 : 1);
        EXPECT_EQ(later.volumes.size(), row.refreshed ? 2u : 1u);
    }
}

// Each enumeration takes 20 s here (a slow network mount): the interval still counts from the
// instant before it, or every slow enumeration would push the later ones back by its length.
TEST_F(SystemSamplerTests, TheNextRefreshCountsFromTheInstantBeforeTheEnumeration) {
    volumes->duringListing = [this] { clock->advance(20s); };
    SystemSampler sampler = make(60s, SensorSource::direct());
    (void)sampler.sample();  // refreshes at t = 0, done at t = 20
    clock->advance(40s);
    (void)sampler.sample();  // t = 60: refreshes again, done at t = 80
    EXPECT_EQ(volumes->calls, 2);
    clock->advance(39s);
    (void)sampler.sample();  // t = 119, 59 s after the last refresh began: reused
    EXPECT_EQ(volumes->calls, 2);
    clock->advance(1s);
    (void)sampler.sample();  // t = 120
    EXPECT_EQ(volumes->calls, 3);
}

// A sampler moved into a container (by construction, by the container's own growth, and by
// assignment) keeps its own sources and what it remembers between calls: its CPU counters are
// already primed and its volume list is still fresh, so the next sample through the new owner
// measures the interval and lists nothing again.
TEST_F(SystemSamplerTests, MovedSamplersInAVectorContinueWhereTheyLeftOff) {
    struct Row {
        const char* name;
        CPUTicks before;
        CPUTicks after;
        double busy;  // (user + system) increase over the total increase
    };
    const Row rows[] = {
        {"idle", {100, 100, 800, 0}, {100, 100, 1800, 0}, 0.0},
        {"half busy", {0, 0, 0, 0}, {250, 250, 500, 0}, 0.5},
        {"fully busy", {5, 5, 5, 5}, {55, 55, 5, 5}, 1.0},
        {"a quarter, nice as user", {0, 0, 0, 0}, {0, 10, 60, 10}, 0.25},
    };
    struct Machine {
        std::shared_ptr<FakeHostStatistics> host = std::make_shared<FakeHostStatistics>();
        std::shared_ptr<FakeMountedVolumes> volumes = std::make_shared<FakeMountedVolumes>();
    };
    std::vector<Machine> machines;
    std::vector<SystemSampler> samplers;
    for (const Row& row : rows) {
        Machine& machine = machines.emplace_back();
        machine.host->ticks = std::vector<CPUTicks>{row.before};
        machine.host->pages = host->pages;
        machine.volumes->volumes = std::vector{volume("/", row.name, 1000)};
        SystemSampler::Platform sources = platform();
        sources.host = machine.host;
        sources.volumes = machine.volumes;
        SystemSampler sampler(60s, SensorSource::direct(), sources);
        ASSERT_FALSE(sampler.sample().cpu) << row.name;  // primes the counters
        samplers.push_back(std::move(sampler));
    }
    // The first sampler moves out, a sampler of another machine takes its place, and it moves
    // back in by assignment over that one.
    SystemSampler first = std::move(samplers.front());
    samplers.front() = SystemSampler(60s, SensorSource::direct(), platform());
    samplers.front() = std::move(first);

    clock->advance(1s);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        machines[i].host->ticks = std::vector<CPUTicks>{row.after};
        const SystemSnapshot snapshot = samplers[i].sample();
        ASSERT_TRUE(snapshot.cpu);
        EXPECT_EQ(snapshot.cpu->perCoreBusy, std::vector<double>{row.busy});
        ASSERT_EQ(snapshot.volumes.size(), 1u);
        EXPECT_EQ(snapshot.volumes[0].name, row.name);
        EXPECT_EQ(machines[i].volumes->calls, 1) << "the volume list was still fresh";
    }
}

class SystemSamplerFeedTests : public SystemSamplerTests {
protected:
    std::filesystem::path feedPath() const { return directory.path() / "sensors.json"; }

    void writeFeed(Date timestamp, bool withTemperatures = true) const {
        std::optional<Temperatures> temperatures;
        if (withTemperatures) {
            temperatures = Temperatures({TemperatureReading{"TC0P", SensorGroup::cpu, 48.5}});
        }
        const Fans fans({FanReading{0, 1200, 1000.0, 6000.0}});
        SensorFeedStore::write(SensorFeed(timestamp, "1.2.3", temperatures, fans), feedPath());
    }

    testing::TemporaryDirectory directory;
};

TEST_F(SystemSamplerFeedTests, AFreshFeedGivesItsReadingsAndAStaleOneOnlyItsTime) {
    struct Row {
        const char* name;
        std::chrono::seconds age;
        bool fresh;
    };
    const Row rows[] = {
        {"14 s old", 14s, true},
        {"exactly 15 s old", 15s, false},
        {"an hour old", 3600s, false},
        {"from the future", -30s, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Date written = clock->date - row.age;
        writeFeed(written);
        SystemSampler sampler = make(60s, SensorSource::feed(feedPath()));
        const SystemSnapshot snapshot = sampler.sample();
        if (row.fresh) {
            EXPECT_EQ(snapshot.sensors, SensorAvailability::helper("1.2.3"));
            ASSERT_TRUE(snapshot.temperatures);
            EXPECT_EQ(snapshot.temperatures->readings.at(0).celsius, 48.5);
            ASSERT_TRUE(snapshot.fans);
            EXPECT_EQ(snapshot.fans->readings.at(0).rpm, 1200);
        } else {
            // The feed keeps whole seconds, so lastSeen is exactly the time written.
            EXPECT_EQ(snapshot.sensors, SensorAvailability::helperStale(written));
            EXPECT_FALSE(snapshot.temperatures);
            EXPECT_FALSE(snapshot.fans);
        }
    }
    EXPECT_EQ(smc.serviceLookups(), 0) << "a feed source never opens the SMC";
}

TEST_F(SystemSamplerFeedTests, NoUsableFeedMeansTheHelperIsMissing) {
    struct Row {
        const char* name;
        const char* contents;  // null: no file at all
    };
    const Row rows[] = {
        {"no file", nullptr},
        {"invalid JSON", "{\"format\": 1,"},
        {"format 2", R"({"format":2,"timestamp":"2026-12-16T00:00:00Z","helperVersion":"1.2.3"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(feedPath());
        if (row.contents != nullptr) {
            testing::writeFile(feedPath(), row.contents);
        }
        SystemSampler sampler = make(60s, SensorSource::feed(feedPath()));
        const SystemSnapshot snapshot = sampler.sample();
        EXPECT_EQ(snapshot.sensors, SensorAvailability::helperMissing());
        EXPECT_FALSE(snapshot.temperatures);
        EXPECT_FALSE(snapshot.fans);
    }
}

// The fan sampler never reports a speed below zero; a feed that holds one (written by anything
// but our helper) gives the same snapshot as if it had not.
TEST_F(SystemSamplerFeedTests, AFeedsFanSpeedsBelowZeroAreAbsent) {
    const Fans fans({FanReading{0, -1200, 1000.0, 6000.0}, FanReading{1, 2400, -1.0, 6000.0},
                     FanReading{2, 0, 1000.0, -6000.0}});
    SensorFeedStore::write(SensorFeed(clock->date, "1.2.3", std::nullopt, fans), feedPath());
    SystemSampler sampler = make(60s, SensorSource::feed(feedPath()));
    const SystemSnapshot snapshot = sampler.sample();
    ASSERT_TRUE(snapshot.fans);
    EXPECT_EQ(snapshot.fans->readings,
              (std::vector<FanReading>{{1, 2400, std::nullopt, 6000.0},
                                       {2, 0, 1000.0, std::nullopt}}));
}

// Likewise the temperature sampler reports only readings inside the plausible window; a feed's
// readings at or beyond either end are left out, the edges' neighbours kept.
TEST_F(SystemSamplerFeedTests, AFeedsTemperaturesOutsideThePlausibleWindowAreAbsent) {
    const Temperatures temperatures({{"TC0P", SensorGroup::cpu, 1.0},
                                     {"TC1C", SensorGroup::cpu, 1.25},
                                     {"TG0P", SensorGroup::gpu, 124.75},
                                     {"TG1P", SensorGroup::gpu, 125.0},
                                     {"TM0P", SensorGroup::memory, -40.0}});
    SensorFeedStore::write(SensorFeed(clock->date, "1.2.3", temperatures, std::nullopt),
                           feedPath());
    SystemSampler sampler = make(60s, SensorSource::feed(feedPath()));
    const SystemSnapshot snapshot = sampler.sample();
    ASSERT_TRUE(snapshot.temperatures);
    EXPECT_EQ(snapshot.temperatures->readings,
              (std::vector<TemperatureReading>{{"TC1C", SensorGroup::cpu, 1.25},
                                               {"TG0P", SensorGroup::gpu, 124.75}}));
}

TEST_F(SystemSamplerFeedTests, AFreshFeedWithoutTemperaturesStillNamesTheHelper) {
    writeFeed(clock->date, false);
    SystemSampler sampler = make(60s, SensorSource::feed(feedPath()));
    const SystemSnapshot snapshot = sampler.sample();
    EXPECT_EQ(snapshot.sensors, SensorAvailability::helper("1.2.3"));
    EXPECT_FALSE(snapshot.temperatures);
    EXPECT_TRUE(snapshot.fans);
}

TEST_F(SystemSamplerTests, TheDirectSourceWithoutAnSMCIsDirectWithoutReadings) {
    smc.setServiceMissing(true);
    SystemSampler sampler = make(60s, SensorSource::direct());
    for (int call = 0; call < 2; ++call) {
        const SystemSnapshot snapshot = sampler.sample();
        EXPECT_EQ(snapshot.sensors, SensorAvailability::direct());
        EXPECT_FALSE(snapshot.temperatures);
        EXPECT_FALSE(snapshot.fans);
    }
}

TEST_F(SystemSamplerTests, TheDirectSourceReadsTheSMC) {
    smc.addKey("TC0P", "sp78", {0x30, 0x80});  // 48.5 degrees
    smc.addKey("FNum", "ui8 ", {1});
    smc.addKey("F0Ac", "fpe2", {0x12, 0xC0});  // 1200 RPM
    SystemSampler sampler = make(60s, SensorSource::direct());
    const SystemSnapshot snapshot = sampler.sample();
    EXPECT_EQ(snapshot.sensors, SensorAvailability::direct());
    ASSERT_TRUE(snapshot.temperatures);
    EXPECT_EQ(snapshot.temperatures->readings.at(0).celsius, 48.5);
    ASSERT_TRUE(snapshot.fans);
    EXPECT_EQ(snapshot.fans->readings.at(0).rpm, 1200);
}

// Host statistics that notice when two samples run at once, and stay inside long enough for a
// second caller to arrive.
class OverlapDetectingHost : public FakeHostStatistics {
public:
    bool processorLoad(std::vector<CPUTicks>& out) override {
        if (inside_.fetch_add(1) != 0) {
            overlapped = true;
        }
        std::this_thread::sleep_for(20ms);
        const bool result = FakeHostStatistics::processorLoad(out);
        for (CPUTicks& ticks : *this->ticks) {
            ticks.user += 10;
            ticks.idle += 10;
        }
        inside_.fetch_sub(1);
        return result;
    }
    std::atomic<bool> overlapped = false;

private:
    std::atomic<int> inside_ = 0;
};

TEST_F(SystemSamplerTests, SystemSamplerConcurrencyOverlappingCallsRunOneAfterTheOther) {
    auto overlapping = std::make_shared<OverlapDetectingHost>();
    overlapping->ticks = host->ticks;
    overlapping->pages = host->pages;
    SystemSampler::Platform sources = platform();
    sources.host = overlapping;
    SystemSampler sampler(60s, SensorSource::direct(), sources);

    std::optional<SystemSnapshot> snapshots[2];
    std::thread first([&] { snapshots[0] = sampler.sample(); });
    std::thread second([&] { snapshots[1] = sampler.sample(); });
    first.join();
    second.join();

    EXPECT_FALSE(overlapping->overlapped);
    // One call primed the CPU sampler; the other measured the interval since it.
    ASSERT_TRUE(snapshots[0] && snapshots[1]);
    EXPECT_NE(snapshots[0]->cpu.has_value(), snapshots[1]->cpu.has_value());
    const SystemSnapshot& later = snapshots[0]->cpu ? *snapshots[0] : *snapshots[1];
    EXPECT_EQ(later.cpu->perCoreBusy, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(volumes->calls, 1);
}

// This machine, measured for real: the snapshot must agree with what the kernel says.
TEST(LiveSystemSamplerTests, TwoSnapshotsASecondApartDescribeThisMachine) {
    SystemSampler sampler(60s, SensorSource::direct());
    (void)sampler.sample();
    std::this_thread::sleep_for(1s);
    const SystemSnapshot snapshot = sampler.sample();

    ASSERT_TRUE(snapshot.cpu);
    EXPECT_EQ(static_cast<long>(snapshot.cpu->perCoreBusy.size()), sysconf(_SC_NPROCESSORS_ONLN));
    for (double busy : snapshot.cpu->perCoreBusy) {
        EXPECT_GE(busy, 0.0);
        EXPECT_LE(busy, 1.0);
    }
    // The three means add up to 1 up to rounding.
    EXPECT_NEAR(snapshot.cpu->user + snapshot.cpu->system + snapshot.cpu->idle, 1.0, 1e-9);

    ASSERT_TRUE(snapshot.memory);
    const auto kernelTotal = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                             static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(snapshot.memory->total, kernelTotal);
    EXPECT_LE(snapshot.memory->used, snapshot.memory->total);
    EXPECT_LE(snapshot.memory->swapUsed, snapshot.memory->swapTotal);

    if (const std::string reason = testing::reasonNoRootMount(); !reason.empty()) {
        GTEST_SKIP() << reason;  // the figures above are checked; the volumes cannot be
    }
    ASSERT_FALSE(snapshot.volumes.empty());
    EXPECT_EQ(snapshot.volumes.front().path, "/");
    for (const VolumeUsage& volume : snapshot.volumes) {
        EXPECT_GT(volume.total, 0u) << volume.path;
        EXPECT_LE(volume.usedFraction(), 1.0) << volume.path;
    }

    ASSERT_TRUE(snapshot.network);
    EXPECT_GE(snapshot.network->bytesInPerSecond, 0.0);
    EXPECT_GE(snapshot.network->bytesOutPerSecond, 0.0);
    if (snapshot.battery) {
        EXPECT_GE(snapshot.battery->percentage, 0);
        EXPECT_LE(snapshot.battery->percentage, 100);
    }
    EXPECT_EQ(snapshot.sensors, SensorAvailability::direct());
    EXPECT_GT(snapshot.uptime, 0.0);
    EXPECT_LT(std::chrono::abs(snapshot.timestamp - currentDate()), 5s);
}

}  // namespace
}  // namespace orrelin
