// JSON lines parsed back: each figure under its documented name in base units, absent figures
// left out, and one valid line whatever the snapshot holds.
#include "Support/JSONSchema.hpp"
#include "OrrelinMonitor/JSONLine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "OrrelinMonitor/MonitorSnapshots.hpp"

namespace orrelin::monitor {
namespace {

using nlohmann::json;
using testing::at;
using testing::laptopMachine;
using testing::laptopSnapshot;

// Renders one frame and hands it back parsed, after checking that it is a single line that fits
// the schema. The tests that go through here check those rules too, on top of their own figures. A
// line that is not JSON makes the parse below throw, which ends the calling test as failed.
json parsedLine(const SystemSnapshot& snapshot, const SystemInfo& machine = laptopMachine(),
                const Thresholds& thresholds = {}) {
    const std::string line = renderJSONLine(snapshot, machine, thresholds);
    EXPECT_TRUE(line.ends_with("\n"));
    // The first newline has to be the last character, so a newline inside a name must have been
    // written as an escape. An empty string would pass this check, since find gives npos and 0 - 1
    // wraps round to the same value; the check on the ending above is what catches that case.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one object on one line";
    EXPECT_TRUE(testing::matchesSchema(line, testing::JSONSchema::jsonLine));
    // The parser also rejects ill-formed UTF-8, so reaching the return shows that raw bytes in
    // names were repaired before they were written.
    return json::parse(line);
}

// The counts and a top list of two processes, one of another user without a name.
Processes twoProcesses() {
    ProcessUsage compiler;
    compiler.pid = 4242;
    compiler.parentPid = 17;
    compiler.name = "cc1plus";
    compiler.uid = 501;
    compiler.user = "ada";
    compiler.state = ProcessState::running;
    compiler.cpu = 1.5;
    // 3 shifted left by 20 bits is 3 * 1,048,576 = 3,145,728, the residentBytes the process test
    // expects.
    compiler.residentBytes = 3u << 20;
    compiler.threads = 1;
    // Seconds since 1970 in UTC: 1772357400 is 2026-03-01T09:30:00Z, the startTime the process
    // test expects.
    compiler.startTime = Date(std::chrono::seconds(1772357400));
    ProcessUsage other;
    other.pid = 99;
    // The length is passed along with the seven bytes. 0xff can stand nowhere in UTF-8 and has to
    // be replaced, while 0x1b is a valid control character that JSON carries as an escape.
    other.name = std::string("we\xffird\x1b", 7);
    // A uid without a user name: the entry keeps the number and leaves the name out. CPU share,
    // memory, threads, parent and start time stay unset here for the same reason.
    other.uid = 777;
    other.state = ProcessState::sleeping;
    Processes processes;
    // The two lists differ in length, so writing one in place of the other would show.
    processes.byCPU = {compiler};
    processes.byMemory = {compiler, other};
    return processes;
}

// Whether a null stands anywhere in the value, however deep. It walks objects and arrays alike, an
// object by its members' values: for {"a": [1, null]} it goes from the object to the list to the
// null and returns true. An empty object or list holds none.
bool holdsNull(const json& value) {
    if (value.is_null()) {
        return true;
    }
    if (value.is_structured()) {
        for (const auto& member : value) {
            if (holdsNull(member)) {
                return true;
            }
        }
    }
    return false;
}

// Compares the line with the snapshot it was made from, field by field. Ratios and rates are
// compared as doubles without a tolerance, so the digits written must read back to the very same
// value. The optional figures are dereferenced without a check, so the laptop fixture has to keep
// all of them set.
TEST(JSONLineTests, HoldsEveryFigureInBaseUnits) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.volumes = testing::sixVolumes();
    const SystemInfo machine = laptopMachine();
    const json line = parsedLine(snapshot, machine);

    // Compared as a point in time, after reading the text back, not as a string.
    EXPECT_EQ(parseRFC3339(line.at("timestamp").get<std::string>()), snapshot.timestamp);
    EXPECT_EQ(line.at("uptimeSeconds").get<double>(), snapshot.uptime);
    EXPECT_EQ(line.at("machine").at("model"), *machine.modelIdentifier);
    EXPECT_EQ(line.at("machine").at("chip"), *machine.chip);
    EXPECT_EQ(line.at("machine").at("osVersion"), machine.osVersion);
    EXPECT_EQ(line.at("machine").at("processorCount"), machine.coreCount);

    const CPUUsage& cpu = *snapshot.cpu;
    EXPECT_EQ(line.at("cpu").at("busyRatio").get<double>(), cpu.busy());
    EXPECT_EQ(line.at("cpu").at("userRatio").get<double>(), cpu.user);
    EXPECT_EQ(line.at("cpu").at("systemRatio").get<double>(), cpu.system);
    EXPECT_EQ(line.at("cpu").at("idleRatio").get<double>(), cpu.idle);
    EXPECT_EQ(line.at("cpu").at("processorBusyRatios").get<std::vector<double>>(), cpu.perCoreBusy);

    const MemoryUsage& memory = *snapshot.memory;
    const json& memoryLine = line.at("memory");
    // Byte counts are read as 64-bit integers, so the comparison does not pass through a double.
    EXPECT_EQ(memoryLine.at("totalBytes").get<std::uint64_t>(), memory.total);
    EXPECT_EQ(memoryLine.at("usedBytes").get<std::uint64_t>(), memory.used);
    EXPECT_EQ(memoryLine.at("appBytes").get<std::uint64_t>(), memory.app);
    EXPECT_EQ(memoryLine.at("wiredBytes").get<std::uint64_t>(), memory.wired);
    EXPECT_EQ(memoryLine.at("compressedBytes").get<std::uint64_t>(), memory.compressed);
    EXPECT_EQ(memoryLine.at("cachedBytes").get<std::uint64_t>(), memory.cached);
    EXPECT_EQ(memoryLine.at("swapUsedBytes").get<std::uint64_t>(), memory.swapUsed);
    EXPECT_EQ(memoryLine.at("swapTotalBytes").get<std::uint64_t>(), memory.swapTotal);

    // An ASSERT, because the loop below pairs the entries by index: with differing sizes, at()
    // would throw or entries would go unchecked. The pairing also fixes the order, which is the
    // snapshot's own.
    ASSERT_EQ(line.at("volumes").size(), snapshot.volumes.size());
    for (std::size_t index = 0; index < snapshot.volumes.size(); ++index) {
        const VolumeUsage& volume = snapshot.volumes[index];
        const json& entry = line.at("volumes").at(index);
        SCOPED_TRACE(volume.name);
        EXPECT_EQ(entry.at("name"), volume.name);
        EXPECT_EQ(entry.at("path"), volume.path);
        EXPECT_EQ(entry.at("totalBytes").get<std::uint64_t>(), volume.total);
        EXPECT_EQ(entry.at("availableBytes").get<std::uint64_t>(), volume.available);
        // Used bytes and the used ratio are no stored fields: the expected values come from the
        // volume's own methods, so the line has to agree with what they compute.
        EXPECT_EQ(entry.at("usedBytes").get<std::uint64_t>(), volume.used());
        EXPECT_EQ(entry.at("usedRatio").get<double>(), volume.usedFraction());
    }

    EXPECT_EQ(line.at("network").at("receivedBytesPerSecond").get<double>(),
              snapshot.network->bytesInPerSecond);
    EXPECT_EQ(line.at("network").at("sentBytesPerSecond").get<double>(),
              snapshot.network->bytesOutPerSecond);

    const auto& interfaces = snapshot.network->interfaces;
    ASSERT_EQ(line.at("network").at("interfaces").size(), interfaces.size());
    for (std::size_t index = 0; index < interfaces.size(); ++index) {
        const json& entry = line.at("network").at("interfaces").at(index);
        EXPECT_EQ(entry.at("name"), interfaces[index].name);
        // An interface's rates are optional while its totals are plain numbers. This fixture has
        // to give a rate for every interface; the case without one has a test of its own further
        // down.
        EXPECT_EQ(entry.at("receivedBytesPerSecond").get<double>(),
                  *interfaces[index].bytesInPerSecond);
        EXPECT_EQ(entry.at("sentBytesPerSecond").get<double>(),
                  *interfaces[index].bytesOutPerSecond);
        EXPECT_EQ(entry.at("receivedBytesTotal").get<std::uint64_t>(),
                  interfaces[index].bytesInTotal);
        EXPECT_EQ(entry.at("sentBytesTotal").get<std::uint64_t>(), interfaces[index].bytesOutTotal);
    }
    const DiskThroughput& disks = *snapshot.disks;
    EXPECT_EQ(line.at("disks").at("readBytesPerSecond").get<double>(), disks.bytesReadPerSecond);
    EXPECT_EQ(line.at("disks").at("writtenBytesPerSecond").get<double>(),
              disks.bytesWrittenPerSecond);
    ASSERT_EQ(line.at("disks").at("devices").size(), disks.disks.size());
    for (std::size_t index = 0; index < disks.disks.size(); ++index) {
        const json& entry = line.at("disks").at("devices").at(index);
        EXPECT_EQ(entry.at("name"), disks.disks[index].name);
        EXPECT_EQ(entry.at("readBytesPerSecond").get<double>(),
                  *disks.disks[index].bytesReadPerSecond);
        EXPECT_EQ(entry.at("writtenBytesPerSecond").get<double>(),
                  *disks.disks[index].bytesWrittenPerSecond);
        EXPECT_EQ(entry.at("readBytesTotal").get<std::uint64_t>(),
                  disks.disks[index].bytesReadTotal);
        EXPECT_EQ(entry.at("writtenBytesTotal").get<std::uint64_t>(),
                  disks.disks[index].bytesWrittenTotal);
    }
    // These three figures are written out here and not taken from the snapshot, so changing the
    // fixture's load average means changing them too. Comparing the whole object also fails on a
    // member too many.
    EXPECT_EQ(line.at("loadAverage"),
              json({{"oneMinute", 1.52}, {"fiveMinutes", 0.98}, {"fifteenMinutes", 0.61}}));

    const BatteryStatus& battery = *snapshot.battery;
    // The snapshot holds a percentage, the line a share of one: a charge of 15 becomes 0.15.
    // Dividing by 100.0 keeps the fraction.
    EXPECT_EQ(line.at("battery").at("chargeRatio").get<double>(), battery.percentage / 100.0);
    EXPECT_EQ(line.at("battery").at("charging"), battery.isCharging);
    EXPECT_EQ(line.at("battery").at("pluggedIn"), battery.isPluggedIn);
    EXPECT_EQ(line.at("battery").at("charged"), battery.isCharged);
    // Minutes become seconds, the line's base unit for time: 90 minutes would be written as 5400.
    EXPECT_EQ(line.at("battery").at("remainingSeconds"), *battery.minutesRemaining * 60);
    EXPECT_EQ(line.at("battery").at("health"), *battery.health);

    const auto& readings = snapshot.temperatures->readings;
    ASSERT_EQ(line.at("temperatures").size(), readings.size());
    for (std::size_t index = 0; index < readings.size(); ++index) {
        const json& entry = line.at("temperatures").at(index);
        // The group is written as its raw text, "CPU" for SensorGroup::cpu.
        EXPECT_EQ(entry.at("group"), rawValue(readings[index].group));
        EXPECT_EQ(entry.at("key"), readings[index].key);
        EXPECT_EQ(entry.at("celsius").get<double>(), readings[index].celsius);
    }
    const auto& fans = snapshot.fans->readings;
    ASSERT_EQ(line.at("fans").size(), fans.size());
    for (std::size_t index = 0; index < fans.size(); ++index) {
        const json& entry = line.at("fans").at(index);
        EXPECT_EQ(entry.at("index"), fans[index].index);
        // The name comes from a method and not from a field: it is the label where there is one,
        // or else a number counted from one, so index 0 reads "Fan 1".
        EXPECT_EQ(entry.at("name"), fans[index].name());
        EXPECT_EQ(entry.at("rpm").get<double>(), fans[index].rpm);
        EXPECT_EQ(entry.at("minimumRPM").get<double>(), *fans[index].minimumRPM);
        EXPECT_EQ(entry.at("maximumRPM").get<double>(), *fans[index].maximumRPM);
        EXPECT_EQ(entry.at("speedRatio").get<double>(), *fans[index].fraction());
    }
    EXPECT_EQ(line.at("sensors"), json({{"source", "helper"}, {"helperVersion", "0.1.0"}}));
    // With every figure present and finite, nothing may come out as null: what is absent is left
    // out as a member instead.
    EXPECT_FALSE(holdsNull(line));
}

// Each system's pressure under one member: Linux's stalls by resource and kind, their averages as
// ratios like every share in the line; macOS's level by name and its available share.
TEST(JSONLineTests, WritesThePressureEachSystemGives) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.pressure = testing::linuxPressure();
    const json stalls = parsedLine(snapshot).at("pressure");
    // The averages are percentages in the snapshot and shares of one here, so 4 % is written as
    // 0.04. The total is already in seconds and is not scaled.
    EXPECT_EQ(stalls.at("memory").at("full"), json({{"tenSecondsRatio", 0.04},
                                                    {"sixtySecondsRatio", 0.02},
                                                    {"threeHundredSecondsRatio", 0.0075},
                                                    {"totalSeconds", 31.0}}));
    EXPECT_EQ(stalls.at("cpu").at("some").at("totalSeconds").get<double>(), 4.2);
    // A kind of stall that the snapshot does not have gets no member, neither a null nor a row of
    // zeros.
    EXPECT_FALSE(stalls.at("cpu").contains("full"));
    EXPECT_EQ(stalls.at("io").at("some").at("tenSecondsRatio").get<double>(), 0.003);
    // Written as the kernel's hundredths of a percent, not as a division's rounding error.
    snapshot.pressure->cpu->some->sixtySeconds = 47.01;
    // The comparison is exact: the number read back has to be the same double as the literal
    // 0.4701, so a result that is off in its last bit fails.
    EXPECT_EQ(parsedLine(snapshot).at("pressure").at("cpu").at("some").at("sixtySecondsRatio"),
              0.4701);
    EXPECT_FALSE(stalls.contains("memoryLevel"));

    // The laptop fixture's own pressure is the macOS form. Comparing the whole object shows that
    // no stall figures are mixed into it, as the check above shows that no level is mixed into
    // Linux's.
    const json mac = parsedLine(laptopSnapshot()).at("pressure");
    EXPECT_EQ(mac, json({{"memoryLevel", "normal"}, {"memoryAvailableRatio", 0.62}}));
}

// Counts and top lists come from two separate parts of the snapshot and share one member of the
// line. The test takes them away one after the other to see what remains of it.
TEST(JSONLineTests, ListsTheCountsAndTheTopProcesses) {
    SystemSnapshot snapshot = laptopSnapshot();
    // The fourth count, the blocked processes, is absent and must not be written as zero.
    snapshot.processCounts = ProcessCounts{412, 1500, 3, std::nullopt};
    snapshot.processes = twoProcesses();
    const json line = parsedLine(snapshot);
    const json& processes = line.at("processes");
    EXPECT_EQ(processes.at("processes"), 412);
    EXPECT_EQ(processes.at("threads"), 1500);
    EXPECT_EQ(processes.at("running"), 3);
    EXPECT_FALSE(processes.contains("blocked"));
    ASSERT_EQ(processes.at("byCPU").size(), 1u);
    // The CPU share is not capped at one: 1.5 stands for one and a half processors' worth of time.
    // A state is written as one letter, R for running and S for sleeping.
    EXPECT_EQ(processes.at("byCPU")[0],
              json::parse(R"({"pid": 4242, "name": "cc1plus", "parentPid": 17, "uid": 501,
                              "user": "ada", "state": "R", "cpuRatio": 1.5,
                              "residentBytes": 3145728, "threads": 1,
                              "startTime": "2026-03-01T09:30:00Z"})"));
    ASSERT_EQ(processes.at("byMemory").size(), 2u);
    // What could not be read is left out, and a name of raw bytes comes out as valid text.
    EXPECT_EQ(processes.at("byMemory")[1],
              json::parse(R"({"pid": 99, "name": "we\ufffdird\u001b", "uid": 777,
                              "state": "S"})"));

    snapshot.processes.reset();
    const json countsOnly = parsedLine(snapshot);
    EXPECT_FALSE(countsOnly.at("processes").contains("byCPU"));
    // With the lists gone as well, nothing is left to write, and the member itself disappears
    // instead of staying behind as an empty object.
    snapshot.processCounts.reset();
    EXPECT_FALSE(parsedLine(snapshot).contains("processes"));
}

// The driver's chip and label of each sensor, each member only where the driver gave one; the
// fan's name is its label where it has one.
TEST(JSONLineTests, NamesEachSensorByItsChipAndLabelWhereKnown) {
    SystemSnapshot snapshot = laptopSnapshot();
    // The three sensors cover the cases: chip and label, a chip with an empty label, and neither.
    // An empty text counts as absent, so the second entry has a chip and no label member.
    snapshot.temperatures = Temperatures({{"TC00", SensorGroup::cpu, 48, "coretemp", "Package id 0"},
                                          {"TC0P", SensorGroup::cpu, 50, "applesmc", ""},
                                          {"TC1C", SensorGroup::cpu, 47}});
    snapshot.fans = Fans({{0, 2000, std::nullopt, std::nullopt, "applesmc", "Left side"},
                          {1, 1800, std::nullopt, std::nullopt, "amdgpu", ""}});
    const json line = parsedLine(snapshot);
    EXPECT_EQ(line.at("temperatures"),
              json::parse(R"([{"group":"CPU","key":"TC00","chip":"coretemp","label":"Package id 0",)"
                          R"("celsius":48},{"group":"CPU","key":"TC0P","chip":"applesmc",)"
                          R"("celsius":50},{"group":"CPU","key":"TC1C","celsius":47}])"));
    // The second fan has no label, so its name falls back to "Fan 2" for index 1. Neither fan has
    // limits, and the whole-list comparison shows that the limits and the speed ratio are then
    // left out.
    EXPECT_EQ(line.at("fans"),
              json::parse(R"([{"index":0,"name":"Left side","chip":"applesmc","label":"Left side",)"
                          R"("rpm":2000},{"index":1,"name":"Fan 2","chip":"amdgpu","rpm":1800}])"));
}

// A disk's operation counters where the platform counts them, none where it does not.
TEST(JSONLineTests, GivesEachDiskItsOperationCountersWhereCounted) {
    SystemSnapshot snapshot = laptopSnapshot();
    // The test needs two disks: the first is given counters, the second stays without them for
    // comparison.
    ASSERT_GE(snapshot.disks->disks.size(), 2u);
    snapshot.disks->disks[0].operations = DiskOperationTotals{212847, 476152, 40.612, 330.117, 2.5};
    const json line = parsedLine(snapshot);
    const json& first = line.at("disks").at("devices").at(0);
    EXPECT_EQ(first.at("readsCompletedTotal"), 212847);
    EXPECT_EQ(first.at("writesCompletedTotal"), 476152);
    EXPECT_EQ(first.at("readSecondsTotal").get<double>(), 40.612);
    EXPECT_EQ(first.at("writeSecondsTotal").get<double>(), 330.117);
    EXPECT_EQ(first.at("busySecondsTotal").get<double>(), 2.5);
    EXPECT_FALSE(line.at("disks").at("devices").at(1).contains("readsCompletedTotal"));
}

// An absent figure has no member at all. The volumes, sensors and alerts stay even for an empty
// snapshot, as an empty list, the source alone and an empty object, so a reader finds them in both
// cases.
TEST(JSONLineTests, LeavesOutWhatIsAbsent) {
    const json line =
        parsedLine(SystemSnapshot::empty(), SystemInfo{std::nullopt, std::nullopt, "Linux 6.1", 2});
    for (const char* member : {"cpu", "memory", "network", "disks", "loadAverage", "pressure",
                               "battery", "temperatures", "fans"}) {
        EXPECT_FALSE(line.contains(member)) << member;
    }
    EXPECT_FALSE(line.at("machine").contains("model"));
    EXPECT_FALSE(line.at("machine").contains("chip"));
    EXPECT_EQ(line.at("volumes"), json::array());
    EXPECT_EQ(line.at("sensors"), json({{"source", "direct"}}));
    EXPECT_EQ(line.at("alerts"), json::object());
    EXPECT_FALSE(holdsNull(line));

    // Figures that are present but incomplete: a battery without remaining time or health, and a
    // fan without limits. The objects keep what is known and drop the rest.
    SystemSnapshot partial = laptopSnapshot();
    partial.battery = BatteryStatus(100, false, true, true);
    partial.fans = Fans({{0, 1500, std::nullopt, std::nullopt}});
    const json partialLine = parsedLine(partial);
    EXPECT_EQ(
        partialLine.at("battery"),
        json({{"chargeRatio", 1.0}, {"charging", false}, {"pluggedIn", true}, {"charged", true}}));
    // The outer list is spelled out with json::array because the library may take nested braces
    // for an object when their elements look like pairs of a name and a value.
    EXPECT_EQ(partialLine.at("fans"),
              json::array({{{"index", 0}, {"name", "Fan 1"}, {"rpm", 1500.0}}}));
}

// The volumes left out for not answering in time are named, by mount point, only when there
// are any: a machine whose volumes all answered writes the line it always wrote.
TEST(JSONLineTests, NamesTheVolumesThatDidNotAnswer) {
    SystemSnapshot snapshot = laptopSnapshot();
    EXPECT_FALSE(parsedLine(snapshot).contains("unansweredVolumes"));
    snapshot.unansweredVolumes = {"/mnt/nas", "/home/alex/remote"};
    EXPECT_EQ(parsedLine(snapshot).at("unansweredVolumes"),
              json::array({"/mnt/nas", "/home/alex/remote"}));
}

// A device without a rate for the interval lists its totals and leaves the rates out; totals
// above 2^53 keep every digit; an interface says how wide its totals are.
TEST(JSONLineTests, DevicesWithoutARateKeepTheirTotals) {
    SystemSnapshot snapshot = laptopSnapshot();
    // 2^64 - 1, the largest total there can be. A double holds every integer only up to 2^53, so
    // this value and the one below it would both round to 2^64 and look the same.
    constexpr std::uint64_t most = ~std::uint64_t{0};
    // The last number is the width of the interface's counters in bits. It is left out for en9,
    // which the line then reports as 64.
    snapshot.network->interfaces = {{"en9", std::nullopt, std::nullopt, most, most - 1},
                                    {"en0", std::nullopt, std::nullopt, 7, 8, 32}};
    snapshot.disks->disks = {{"sdb", std::nullopt, std::nullopt, 12, (std::uint64_t{1} << 60) + 1}};
    const json line = parsedLine(snapshot);
    EXPECT_EQ(line.at("network").at("interfaces"),
              json::array({{{"name", "en9"},
                            {"receivedBytesTotal", most},
                            {"sentBytesTotal", most - 1},
                            {"counterBits", 64}},
                           {{"name", "en0"},
                            {"receivedBytesTotal", 7},
                            {"sentBytesTotal", 8},
                            {"counterBits", 32}}}));
    // 2^60 + 1 would lose its final 1 in a double, so reading it back whole shows that it was
    // written as an integer.
    EXPECT_EQ(line.at("disks").at("devices").at(0).at("writtenBytesTotal").get<std::uint64_t>(),
              (std::uint64_t{1} << 60) + 1);
    EXPECT_FALSE(line.at("disks").at("devices").at(0).contains("readBytesPerSecond"));
}

// JSON has no way to write NaN or infinity. A figure with such a value is left out like an absent
// one, except in a list where the position carries the meaning.
TEST(JSONLineTests, StaysOneValidLineWhateverTheSnapshotHolds) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.network = NetworkThroughput{inf, nan, {}};
    snapshot.cpu->perCoreBusy[3] = nan;
    // Two bytes that can start no character, then a newline and quotes: the first two become one
    // U+FFFD each, the others must be escaped for the frame to remain one line.
    snapshot.volumes[0].name = "Bad \xff\xfe name\nwith \"quotes\"";
    snapshot.uptime = nan;
    snapshot.temperatures = Temperatures({{"TC0P", SensorGroup::cpu, nan}});
    // 0xc3 announces a second byte, but 0x28 is an ordinary "(". The first alone is replaced and
    // the bracket is kept, which gives the chip name expected at the end.
    const SystemInfo machine{"\xc3\x28", std::nullopt, "Linux", 4};
    const json line = parsedLine(snapshot, machine);
    EXPECT_EQ(line.at("network"), json({{"interfaces", json::array()}}));
    EXPECT_FALSE(line.contains("uptimeSeconds"));
    // A list keeps each processor at its position.
    EXPECT_EQ(line.at("cpu").at("processorBusyRatios").size(), snapshot.cpu->perCoreBusy.size());
    EXPECT_TRUE(line.at("cpu").at("processorBusyRatios").at(3).is_null());
    EXPECT_EQ(line.at("volumes").at(0).at("name"), "Bad \uFFFD\uFFFD name\nwith \"quotes\"");
    // A reading without a usable temperature is dropped whole. Its entry carries its own key, so
    // unlike the processors' list, this one needs no placeholder.
    EXPECT_EQ(line.at("temperatures"), json::array());
    EXPECT_EQ(line.at("machine").at("chip"), "\uFFFD(");
}

// The line's bytes are the JSON library's own compact dump: read back with it and dumped again,
// member order kept, a line is the same bytes, numbers, escapes and repaired texts included. The
// line written into a buffer is the same line, whatever the buffer held before.
TEST(JSONLineTests, IsByteForByteTheLibrarysDumpOfItself) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    SystemSnapshot awkward = laptopSnapshot(3);
    // Gathers a tab, quotes, a backslash, two control characters, a valid two-byte letter, a stray
    // byte and a sequence cut off at the end of the text, so that escaping and repair meet in one
    // name.
    awkward.volumes[0].name = "Tab\there \"q\" \\ \x01\x7f caf\xc3\xa9 \xff\xe2\x82";
    awkward.cpu->perCoreBusy[1] = nan;
    // Very small and very large numbers, here and in the load average, bring in the exponent form,
    // whose spelling has to match the library's too.
    awkward.uptime = 1e-7;
    awkward.load = LoadAverage{0.1, 1e21, 123456789.125};
    awkward.sensors = SensorAvailability::helperStale(testing::at(2026, 3, 1, 9, 29, 40, 500000));
    SystemSnapshot stalled = laptopSnapshot();
    stalled.pressure = testing::linuxPressure();
    SystemInfo odd = laptopMachine();
    odd.chip = "\xc0\x80 \xed\xa0\x80 \xf0\x9f\x98\x80";
    struct Row {
        const char* name;
        SystemSnapshot snapshot;
        SystemInfo machine;
    };
    const Row rows[] = {
        {"every figure", laptopSnapshot(), laptopMachine()},
        {"nothing sampled", SystemSnapshot::empty(), laptopMachine()},
        {"awkward texts and numbers", awkward, odd},
        {"Linux's stall figures", stalled, laptopMachine()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = renderJSONLine(row.snapshot, row.machine, {});
        ASSERT_TRUE(line.ends_with("\n"));
        // The ordered variant keeps the members as they stood in the line. The plain json type
        // sorts them by name, and its dump could differ from the line in order alone.
        const auto parsed = nlohmann::ordered_json::parse(line);
        using Strict = nlohmann::ordered_json::error_handler_t;
        // -1 asks for the compact form, false leaves characters beyond ASCII unescaped, and strict
        // makes the dump throw on ill-formed UTF-8 instead of repairing it.
        EXPECT_EQ(parsed.dump(-1, ' ', false, Strict::strict) + "\n", line);
        // The buffer starts with over 4,000 characters, so a call that appended to it or left an
        // old tail standing would not give the same line.
        std::string buffer = "left from an earlier, longer frame: " + std::string(4'000, 'x');
        renderJSONLine(buffer, row.snapshot, row.machine, {});
        EXPECT_EQ(buffer, line);
    }
}

// The source is always named, and what goes with it depends on the source: a version for a helper
// that is running, the time it was last seen for a stale one, nothing more for the other two.
TEST(JSONLineTests, SaysWhereTheSensorDataCameFrom) {
    struct Row {
        SensorAvailability sensors;
        json expected;
    };
    // The stale row's time lies a part of a second past 09:29:40, and the line gives the whole
    // second.
    const std::vector<Row> rows{
        {SensorAvailability::helper("1.4"), {{"source", "helper"}, {"helperVersion", "1.4"}}},
        {SensorAvailability::helperStale(at(2026, 3, 1, 9, 29, 40, 500000)),
         {{"source", "helperStale"}, {"lastSeen", "2026-03-01T09:29:40Z"}}},
        {SensorAvailability::direct(), {{"source", "direct"}}},
        {SensorAvailability::helperMissing(), {{"source", "helperMissing"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected.dump());
        SystemSnapshot snapshot = laptopSnapshot();
        snapshot.sensors = row.sensors;
        EXPECT_EQ(parsedLine(snapshot).at("sensors"), row.expected);
    }
}

// One level per figure, whatever the number of volumes or sensors behind it. The comparison covers
// the whole object, so a missing or an extra entry fails as well.
TEST(JSONLineTests, GivesEachPresentFigureItsAlertLevel) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.cpu = testing::cpuUsage(4, 0.9, 0.08);
    snapshot.battery = BatteryStatus(15, false, false, false);
    // 8 of 100 bytes available means 92 % used. This one volume is added to the laptop's own, and
    // they share the single disk entry.
    snapshot.volumes.push_back({"Full", "/Volumes/Full", 100, 8});
    snapshot.temperatures =
        Temperatures({{"TC0P", SensorGroup::cpu, 40}, {"TC1C", SensorGroup::cpu, 90}});
    snapshot.pressure = testing::linuxPressure();  // memory stalled 12.5 % of the last 10 s
    Thresholds thresholds;
    // With its rule switched off, swap still has its entry and reads "none"; a figure that was not
    // sampled has no entry.
    thresholds.setRule(Figure::swap, {false, 0, 0});
    EXPECT_EQ(parsedLine(snapshot, laptopMachine(), thresholds).at("alerts"),
              json({{"cpu", "critical"},
                    {"memory", "none"},
                    {"swap", "none"},
                    {"disk", "warning"},
                    {"battery", "warning"},
                    {"cpu-temperature", "warning"},
                    {"memory-pressure", "warning"}}));
}

}  // namespace
}  // namespace orrelin::monitor
