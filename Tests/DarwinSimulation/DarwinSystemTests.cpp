// The rest of the Darwin layer on the simulated Mac: the system information from sysctl, the
// application groups read from the code signature's entitlements, and SystemSampler end to end
// with every platform source it can take from the simulated Mac.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/Samplers/PressureSampler.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinCore/internal/SensorFeedGroup.hpp"
#include "OrrelinCore/internal/SystemInfoSources.hpp"
#include "OrrelinCore/internal/SystemSamplerPlatform.hpp"
#include "OrrelinPlatform/AppGroupContainer.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "SimulatedMacTest.hpp"
#include "Support/FakePlatform.hpp"
#include "TextCases.hpp"

namespace orrelin::darwin_simulation {
namespace {

// The shared fixture unchanged, under its own name for this suite. Each test scripts machine()
// first and then calls the platform layer, which answers from that script. Tables whose rows must
// not see each other's settings call freshMachine() per row; the pressure table overwrites the
// same values instead.
class DarwinSystemTests : public SimulatedMacTest {};

// chip and modelIdentifier are read separately, so one can be absent while the other is present.
// An absent text is nullopt, which the rows keep apart from a text that is present and has no
// characters.
TEST_F(DarwinSystemTests, SystemInformationFromTheKernelsTexts) {
    struct Row {
        const char* label;
        std::function<void(Kernel&)> script;
        std::optional<std::string> chip;
        std::optional<std::string> model;
    };
    const Row rows[] = {
        {"an Intel Mac",
         [](Kernel& k) {
             k.setText("machdep.cpu.brand_string", "Intel(R) Core(TM) i9-9980HK CPU @ 2.40GHz");
             k.setText("hw.model", "MacBookPro16,1");
         },
         "Intel(R) Core(TM) i9-9980HK CPU @ 2.40GHz", "MacBookPro16,1"},
        {"padded texts are trimmed",
         [](Kernel& k) {
             // White space goes from both ends, tabs included, while the spaces inside "Apple M2
             // Pro" stay.
             k.setText("machdep.cpu.brand_string", "  Apple M2 Pro\t");
             k.setText("hw.model", "Mac14,10 ");
         },
         "Apple M2 Pro", "Mac14,10"},
        {"unknown names", [](Kernel&) {}, std::nullopt, std::nullopt},
        {"reads that fail",
         [](Kernel& k) {
             // Both names are given good values before they are made to fail, so the nullopt
             // expected here comes from the failed read and not from a name the kernel does not
             // know, which is the row above.
             k.setText("machdep.cpu.brand_string", "Apple M1");
             k.setText("hw.model", "Macmini9,1");
             k.failing = {"machdep.cpu.brand_string", "hw.model"};
         },
         std::nullopt, std::nullopt},
        {"an empty value",
         [](Kernel& k) {
             // Assigned straight to the map and not through setText, which stores a terminating
             // NUL along with the text. The last row takes the setText route, and there the model
             // is present.
             k.values["machdep.cpu.brand_string"] = "";
             k.setText("hw.model", "Macmini9,1");
         },
         std::nullopt, "Macmini9,1"},
        {"2-, 3- and 4-byte characters",
         [](Kernel& k) {
             k.setText("machdep.cpu.brand_string", "Apple M2 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x8B");
             // The literal is split after \x8B because a hex escape takes in every hex digit that
             // follows: written in one piece, the "14" of "14,2" would become part of the escape.
             k.setText("hw.model",
                       "Mac\xF0\x9F\x94\x8B"
                       "14,2");
         },
         "Apple M2 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x8B",
         "Mac\xF0\x9F\x94\x8B"
         "14,2"},
        {"an empty model text: its NUL alone is a value, of no characters",
         [](Kernel& k) {
             k.setText("machdep.cpu.brand_string", "Apple M1");
             k.setText("hw.model", "");
         },
         "Apple M1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Without a new machine the "unknown names" row, which scripts nothing, would still find
        // the texts of the row before it.
        freshMachine();
        row.script(machine().kernel);
        // The version and core count come from the process information, not from sysctl, so they
        // must come out the same on every row, those with failing kernel reads included.
        auto process = std::make_shared<testing::FakeProcessInfo>();
        process->processors = 12;
        process->version = "Version 14.5 (Build 23F79)";
        auto kernel = platform::machineKernelValues();
        const SystemInfo info = detail::readSystemInfo(*kernel, *process);
        EXPECT_EQ(info.chip, row.chip);
        EXPECT_EQ(info.modelIdentifier, row.model);
        EXPECT_EQ(info.osVersion, "Version 14.5 (Build 23F79)");
        EXPECT_EQ(info.coreCount, 12);
    }
}

// The size argument works both ways: the capacity of the buffer going in, the length of the value
// coming out. A null buffer asks for the length alone.
TEST_F(DarwinSystemTests, TheKernelsSizeProtocol) {
    machine().kernel.setText("hw.model", "MacBookPro18,3");
    auto kernel = platform::machineKernelValues();
    std::size_t size = 0;
    ASSERT_EQ(kernel->sysctlByName("hw.model", nullptr, &size), 0);
    EXPECT_EQ(size, 15u);  // the text and its NUL
    char shortBuffer[4];
    // Four bytes cannot hold the 15 of the value, so the call must fail and not hand back a cut
    // text as if it were whole.
    std::size_t shortSize = sizeof shortBuffer;
    EXPECT_EQ(kernel->sysctlByName("hw.model", shortBuffer, &shortSize), -1);  // ENOMEM
    char buffer[32];
    // The size still holds 15 from the query, so it is set to the real capacity again before the
    // read. The 15 checked afterwards is therefore what the call wrote back, not a leftover.
    size = sizeof buffer;
    ASSERT_EQ(kernel->sysctlByName("hw.model", buffer, &size), 0);
    EXPECT_EQ(size, 15u);
    EXPECT_STREQ(buffer, "MacBookPro18,3");
    EXPECT_EQ(kernel->sysctlByName("hw.nothing", nullptr, &size), -1);
}

TEST_F(DarwinSystemTests, TheApplicationGroupsComeFromTheEntitlements) {
    // groups is what the entitlement reader returns and chosen is what the feed store makes of
    // that list. An empty list leads to the fallback whatever emptied it: no signature, a failed
    // call, or an entitlement of the wrong shape.
    struct Row {
        const char* label;
        std::function<void(Signature&)> script;
        std::vector<std::string> groups;
        std::string chosen;  // the feed's group identifier
    };
    const std::string fallback(SensorFeedStore::defaultGroupIdentifier);
    // Captures the values by copy because the returned script runs later, in the loop, when this
    // lambda's parameter is gone.
    auto groups = [](std::vector<Value> values) {
        return [values](Signature& s) { s.groups = values; };
    };
    // The first group listed is the one chosen, even when a later one is the default. One element
    // that is not a text voids the whole list: "group.kelbo.other" followed by 7 gives no groups,
    // not one.
    const Row rows[] = {
        {"unsigned", [](Signature& s) { s.signedCode = false; }, {}, fallback},
        {"SecCodeCopySelf fails", [](Signature& s) { s.copySelfFails = true; }, {}, fallback},
        {"no group entitlement", [](Signature&) {}, {}, fallback},
        {"the bare group",
         groups({std::string("group.kelbo.orrelin")}),
         {"group.kelbo.orrelin"},
         "group.kelbo.orrelin"},
        {"the team-prefixed group",
         groups({std::string("A1B2C3D4E5.kelbo.orrelin")}),
         {"A1B2C3D4E5.kelbo.orrelin"},
         "A1B2C3D4E5.kelbo.orrelin"},
        {"two groups, in signature order",
         groups({std::string("group.kelbo.other"), std::string("group.kelbo.orrelin")}),
         {"group.kelbo.other", "group.kelbo.orrelin"},
         "group.kelbo.other"},
        {"a text instead of an array",
         [](Signature& s) {
             // The list is well formed; groupsAsText alone makes the entitlement a text, so the
             // empty result comes from its type and not from its content.
             s.groups = std::vector<Value>{std::string("group.kelbo.other")};
             s.groupsAsText = true;
         },
         {},
         fallback},
        {"an array holding a number",
         groups({std::string("group.kelbo.other"), Integer{7}}),
         {},
         fallback},
        {"an empty array", groups({}), {}, fallback},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        row.script(machine().signature);
        const std::vector<std::string> groups = platform::entitledAppGroups();
        EXPECT_EQ(groups, row.groups);
        // Chooses from the groups just read, not from the expected ones, so the row covers the
        // whole way from the signature to the feed's identifier.
        EXPECT_EQ(SensorFeedStore::detail::chooseGroupIdentifier(groups), row.chosen);
        // The code, the static code and the signing information were each released.
        EXPECT_TRUE(outstanding().empty());
    }
}

// The groups are read with the flags each code-signing call accepts (the simulated calls refuse
// any other, as macOS does), and each group's text comes through whole whichever way Core
// Foundation hands it out.
TEST_F(DarwinSystemTests, EveryGroupTextIsReadWholeEitherWay) {
    for (const TextCase& row : textCases()) {
        SCOPED_TRACE(row.label);
        freshMachine();
        // The storage applies to every string the simulation hands out, so it decides how the
        // second group is read as well as the first.
        machine().strings = row.storage;
        machine().signature.groups =
            std::vector<Value>{row.text, std::string("group.kelbo.orrelin")};
        const std::vector<std::string> groups = platform::entitledAppGroups();
        EXPECT_EQ(groups, (std::vector<std::string>{row.text, "group.kelbo.orrelin"}));
        // The second group is ASCII: handed out directly when stored compact.
        const bool secondDirect = row.storage == StringStorage::compact;
        // CFStringGetCString is the copying route, needed once for each text that is not handed
        // out directly. With compact storage, a first text that is not direct makes 1 + 0 = 1
        // call; where neither is direct it is 1 + 1 = 2.
        EXPECT_EQ(calls("CFStringGetCString"), (row.direct ? 0 : 1) + (secondDirect ? 0 : 1));
        // One request for the signing information serves the whole list, however many groups it
        // holds.
        EXPECT_EQ(calls("SecCodeCopySigningInformation"), 1);
    }
}

// A group Core Foundation cannot give as UTF-8 makes the list no list of groups: the feed goes
// to the bare group, and everything the signing calls handed out is given back.
TEST_F(DarwinSystemTests, AGroupThatCannotBeConvertedGivesTheBareGroup) {
    // The bytes ED A0 80 would encode the lone surrogate U+D800, which UTF-8 does not allow. The
    // group before it is a good one, so the empty result shows that the list is refused whole and
    // not cut down to its readable part.
    machine().signature.groups = std::vector<Value>{std::string("A1B2C3D4E5.kelbo.orrelin"),
                                                    std::string("group\xED\xA0\x80")};
    const std::vector<std::string> groups = platform::entitledAppGroups();
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(SensorFeedStore::detail::chooseGroupIdentifier(groups),
              SensorFeedStore::defaultGroupIdentifier);
}

// A MacBook Pro as the simulation describes it: two processors, memory, swap, a battery on
// The memory pressure as the kernel rates it, at each of its own levels: warning and urgent
// both reach a program as a warning. macOS has no pressure stall figures, so those are absent.
TEST_F(DarwinSystemTests, MemoryPressureAtEachLevelOfTheKernel) {
    // available is the kernel's percentage of memory still available, which the sampler passes on
    // as a double beside the level.
    struct Row {
        const char* name;
        VMPressure level;
        std::uint32_t available;
        MemoryPressureLevel expected;
    };
    const Row rows[] = {
        {"normal", VMPressure::normal, 64, MemoryPressureLevel::normal},
        {"warning", VMPressure::warning, 30, MemoryPressureLevel::warning},
        {"urgent", VMPressure::urgent, 18, MemoryPressureLevel::warning},
        {"critical", VMPressure::critical, 4, MemoryPressureLevel::critical},
    };
    // One sampler serves every row, so each reading must follow the kernel's present values and
    // not an earlier sample.
    PressureSampler sampler;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        machine().kernel.setMemoryStatus(row.level, row.available);
        const auto pressure = sampler.sample();
        ASSERT_TRUE(pressure.has_value());
        EXPECT_EQ(*pressure, (Pressure{std::nullopt, std::nullopt, std::nullopt, row.expected,
                                       static_cast<double>(row.available)}));
    }
    // The last row's critical values are still set when both names begin to fail, so a sampler
    // that kept its last reading would be caught here.
    machine().kernel.failing.insert("kern.memorystatus_vm_pressure_level");
    machine().kernel.failing.insert("kern.memorystatus_level");
    EXPECT_EQ(sampler.sample(), std::nullopt);
}

// mains, Wi-Fi and the loopback interface; `step` moves its counters on.
void scriptMacBook(Machine& mac, std::uint32_t step) {
    // Ticks in the order user, system, idle, then a fourth state left at 0. One step adds 30 + 10
    // + 60 = 100 ticks to the first processor and 10 + 0 + 90 = 100 to the second, so they are 40%
    // and 10% busy.
    mac.host.processors = {{1000 + 30 * step, 500 + 10 * step, 8000 + 60 * step, 0},
                           {2000 + 10 * step, 700, 9000 + 90 * step, 0}};
    // Counts of pages, not bytes, and the same at every step: memory is read as it stands, with no
    // difference taken between samples.
    mac.host.vm = {.wire = 100'000,
                   .purgeable = 1000,
                   .compressor = 20'000,
                   .external = 50'000,
                   .internal = 300'000};
    mac.kernel.setText("machdep.cpu.brand_string", "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz");
    mac.kernel.setText("hw.model", "MacBookPro16,1");
    mac.kernel.setSwapUsage(2ull << 30, 1ull << 30, 1ull << 30, 4096, true);
    mac.kernel.setMemoryStatus(VMPressure::warning, 35);
    mac.power.sources = {Description{{"Type", std::string("InternalBattery")},
                                     {"Current Capacity", Integer{88}},
                                     {"Max Capacity", Integer{100}},
                                     {"Is Charging", true},
                                     {"Power Source State", std::string("AC Power")},
                                     {"Time to Full Charge", Integer{25}},
                                     {"BatteryHealth", std::string("Good")}}};
    // Keep step at 0 or 1. The sums are made in 32 bits before they are widened: 0xFFFFF000 is
    // 4096 below 2^32, so one step of 4000 stays 96 below it, while two would wrap. The loopback
    // counters move as well, so that counting them by mistake would show in the rates.
    mac.network.interfaces = {
        {"lo0", 0x1 | 0x8 | 0x40, std::pair{9999u * step, 9999u * step}},
        {"en0", 0x1 | 0x40, std::pair{0xFFFFF000u + 4000 * step, 100 + 2000 * step}}};
}

// Two samples are needed because processor and network figures are differences between readings:
// the first only primes them, and the second is checked against the step scripted in between.
TEST_F(DarwinSystemTests, SystemSamplerEndToEndOnASimulatedMac) {
    scriptMacBook(machine(), 0);
    machine().smc.keys = imageKeys(ORRELIN_EXAMPLE_IMAGE);
    auto process = std::make_shared<testing::FakeProcessInfo>();
    process->memory = 16ull << 30;
    // Matches the two processors scriptMacBook gives the host statistics.
    process->processors = 2;
    auto volumes = std::make_shared<testing::FakeMountedVolumes>();
    auto clock = std::make_shared<testing::ManualClock>();
    {
        // Host statistics, kernel values, power sources and interfaces are the Darwin layer's;
        // the process information, the volumes and the clock are Foundation's, outside the
        // simulation.
        SystemSampler::Platform platform;
        platform.process = process;
        platform.volumes = volumes;
        platform.clock = clock;
        SystemSampler sampler(std::chrono::seconds(60), SensorSource::direct(), platform);
        const SystemSnapshot first = sampler.sample();
        EXPECT_FALSE(first.cpu);
        EXPECT_FALSE(first.network);

        // The manual clock makes the interval exactly two seconds, which the network rates are
        // divided by. The processor shares need no time, being ticks over ticks.
        clock->advance(std::chrono::seconds(2));
        scriptMacBook(machine(), 1);
        const SystemSnapshot snapshot = sampler.sample();
        ASSERT_TRUE(snapshot.cpu);
        // The mean of the processors' own shares: (0.3 + 0.1) / 2 = 0.2 for user and (0.1 + 0) / 2
        // = 0.05 for system.
        EXPECT_DOUBLE_EQ(snapshot.cpu->user, (30.0 / 100 + 10.0 / 100) / 2);
        EXPECT_DOUBLE_EQ(snapshot.cpu->system, (10.0 / 100 + 0) / 2);
        ASSERT_EQ(snapshot.cpu->perCoreBusy.size(), 2u);
        EXPECT_DOUBLE_EQ(snapshot.cpu->perCoreBusy[0], 0.4);
        EXPECT_DOUBLE_EQ(snapshot.cpu->perCoreBusy[1], 0.1);
        ASSERT_TRUE(snapshot.memory);
        EXPECT_EQ(snapshot.memory->wired, 100'000ull * 4096);
        EXPECT_EQ(snapshot.memory->compressed, 20'000ull * 4096);
        // Purgeable pages count as cached and not as app memory: 300,000 internal less 1,000
        // purgeable leaves 299,000 here, and the cached figure is 50,000 external plus the same
        // 1,000.
        EXPECT_EQ(snapshot.memory->app, 299'000ull * 4096);
        EXPECT_EQ(snapshot.memory->cached, 51'000ull * 4096);
        EXPECT_EQ(snapshot.memory->swapTotal, 2ull << 30);
        EXPECT_EQ(snapshot.memory->swapUsed, 1ull << 30);
        ASSERT_TRUE(snapshot.network);
        // 4000 bytes in and 2000 out over two seconds, from en0 alone. The loopback's 9999 bytes
        // would have added 4999.5 a second each way.
        EXPECT_DOUBLE_EQ(snapshot.network->bytesInPerSecond, 2000);
        EXPECT_DOUBLE_EQ(snapshot.network->bytesOutPerSecond, 1000);
        EXPECT_EQ(snapshot.battery, BatteryStatus(88, true, true, false, 25, "Good"));
        ASSERT_TRUE(snapshot.temperatures);
        EXPECT_FALSE(snapshot.temperatures->readings.empty());
        ASSERT_TRUE(snapshot.fans);
        EXPECT_EQ(snapshot.fans->readings.size(), 2u);
        ASSERT_TRUE(snapshot.pressure);
        EXPECT_EQ(snapshot.pressure->memoryLevel, MemoryPressureLevel::warning);
        EXPECT_EQ(snapshot.pressure->memoryAvailablePercent, 35);
        EXPECT_FALSE(snapshot.pressure->memory);
    }
    // Shows that the figures above came through the simulated system calls and not from another
    // source.
    EXPECT_GT(calls("host_processor_info"), 0);
    EXPECT_GT(calls("IOPSCopyPowerSourcesInfo"), 0);
}

}  // namespace
}  // namespace orrelin::darwin_simulation
