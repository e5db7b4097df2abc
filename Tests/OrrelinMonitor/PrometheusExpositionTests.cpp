// The Prometheus exposition checked by Prometheus's own promtool, its label escaping, and its
// samples read back against the snapshot they came from.
#include "OrrelinMonitor/PrometheusExposition.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OrrelinMonitor/JSONLine.hpp"
#include "OrrelinMonitor/MonitorSnapshots.hpp"
#include "OrrelinMonitor/SnapshotFigures.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin::monitor {
namespace {

using testing::laptopMachine;
using testing::laptopSnapshot;
using testing::TemporaryDirectory;

// Renders snapshots to text and checks that text in two ways: an external promtool process judges
// the format, and a small reader turns the lines back into samples to compare with the snapshot.
// The reader also makes its own checks while it reads, so some tests call it just for those. Most
// tests start from the laptop snapshot, change the part they are about, render it and pick out one
// family by name. Totals too large for a double are searched for in the text itself, since a
// sample holds its value as a double.
struct Check {
    int status = -1;
    std::string output;
};

// `promtool check metrics` on `exposition`: its exit status and everything it printed.
Check promtool(const std::string& exposition) {
    // The directory has to live until the command has finished, because the shell opens the file
    // only when it runs.
    TemporaryDirectory directory;
    const auto file = directory.path() / "orrelin.prom";
    testing::writeFile(file, exposition);
    // popen passes on standard output alone, so standard error is joined to it and complaints
    // written there reach the test. The quotes keep a path with spaces in one piece.
    const std::string command = "promtool check metrics < '" + file.string() + "' 2>&1";
    Check check;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // The status is still -1 here, the value for a command that gave no exit status.
        return check;
    }
    char buffer[4096];
    // Everything is read before pclose waits for the command. Otherwise a command with more output
    // than the pipe holds could block on writing or be cut short.
    for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        check.output.append(buffer, read);
    }
    const int status = pclose(pipe);
    // The exit code is valid just for a process that exited by itself. One ended by a signal
    // counts as -1.
    check.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return check;
}

struct Sample {
    std::string name;
    std::string labels;  // as written between the braces, escaped
    // A double holds whole numbers exactly up to 2^53, so two larger totals may compare equal here
    // although their digits differ.
    double value;
};

// The samples of an exposition, and a check that each family's HELP and TYPE come before its
// samples, once, and that every family is under the orrelin_ prefix, a counter when its name ends
// in _total and a gauge otherwise.
std::vector<Sample> samplesOf(const std::string& exposition) {
    std::vector<Sample> samples;
    // These sets remember what earlier lines have shown. An insert that finds the name or series
    // already there marks a repeat.
    std::set<std::string> described;
    std::set<std::string> typed;
    std::set<std::string> series;
    std::istringstream stream(exposition);
    for (std::string line; std::getline(stream, line);) {
        std::istringstream words(line);
        std::string first;
        std::string name;
        // Splitting on blanks gives the number sign as the first word of a HELP or TYPE line. The
        // free text after a HELP name is not looked at.
        words >> first;
        if (first == "#") {
            std::string kind;
            words >> kind >> name;
            // A kind other than HELP counts as TYPE here, so a line of any third kind would be
            // entered among the typed names.
            EXPECT_TRUE((kind == "HELP" ? described : typed).insert(name).second) << line;
            if (kind == "TYPE") {
                std::string type;
                words >> type;
                EXPECT_EQ(type, name.ends_with("_total") ? "counter" : "gauge") << line;
            }
            EXPECT_TRUE(name.starts_with("orrelin_")) << line;
            continue;
        }
        const auto brace = line.find('{');
        // The value follows the last blank of the line. Searching from the end matters because
        // label values may hold blanks themselves, as in label="Left side". This relies on no
        // timestamp being written after the value.
        const auto space = line.rfind(' ');
        Sample sample;
        // Without labels the brace position is npos, the largest possible value, so the minimum
        // picks the blank: "orrelin_load1 1.52" gives the first 13 characters.
        sample.name = line.substr(0, std::min(brace, space));
        if (brace != std::string::npos) {
            // The closing brace is searched from the end, so a brace inside a label value stays
            // part of the labels.
            sample.labels = line.substr(brace + 1, line.rfind('}') - brace - 1);
        }
        // std::stod also reads the spellings of NaN and infinity, and throws on text that is no
        // number, which fails the test.
        sample.value = std::stod(line.substr(space + 1));
        // The sets hold just the names met so far, so this check is what enforces the order: a
        // HELP or TYPE line that came after its sample would not be in them yet.
        EXPECT_TRUE(described.contains(sample.name) && typed.contains(sample.name)) << line;
        // A repeated series makes a collector refuse the whole file.
        EXPECT_TRUE(series.insert(sample.name + "{" + sample.labels + "}").second) << line;
        samples.push_back(sample);
    }
    // No family is announced without a sample.
    for (const std::string& name : typed) {
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [&](const Sample& sample) {
            return sample.name == name;
        })) << name;
    }
    return samples;
}

// Keeps the order of the exposition, which the tests rely on when they compare by index. A family
// that was not written gives an empty list and no failure, so the callers check the size first.
std::vector<Sample> named(const std::vector<Sample>& samples, const std::string& name) {
    std::vector<Sample> found;
    for (const Sample& sample : samples) {
        if (sample.name == name) {
            found.push_back(sample);
        }
    }
    return found;
}

TEST(PrometheusExpositionTests, PassesPromtoolWhateverTheSnapshotHolds) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        // Changes a fresh laptop snapshot and machine in place, so each row names just what
        // differs from the normal case.
        std::function<void(SystemSnapshot&, SystemInfo&)> change;
    };
    const std::vector<Row> rows{
        {"a busy laptop with six volumes",
         [](SystemSnapshot& snapshot, SystemInfo&) { snapshot.volumes = testing::sixVolumes(); }},
        {"volumes that did not answer",
         [](SystemSnapshot& snapshot, SystemInfo&) {
             snapshot.unansweredVolumes = {"/mnt/nas", "/mnt/\"odd\"\\path\n"};
         }},
        {"nothing sampled",
         [](SystemSnapshot& snapshot, SystemInfo&) { snapshot = SystemSnapshot::empty(); }},
        {"a Linux machine's pressure stalls",
         [](SystemSnapshot& snapshot, SystemInfo&) {
             snapshot.pressure = testing::linuxPressure();
         }},
        {"a stale helper",
         [](SystemSnapshot& snapshot, SystemInfo&) {
             // The made-up laptop has readings from a running helper, so a stale one has to drop
             // the temperatures and fans along with the changed state.
             snapshot.sensors = SensorAvailability::helperStale(testing::at(2026, 3, 1, 9, 0, 0));
             snapshot.temperatures.reset();
             snapshot.fans.reset();
         }},
        {"labels that need escaping and bytes that are not UTF-8",
         [](SystemSnapshot& snapshot, SystemInfo& machine) {
             // Besides the three characters that need a backslash, these hold bytes that can start
             // no character, a three-byte character cut after two bytes, and an encoded surrogate.
             // All of them are invalid UTF-8.
             snapshot.volumes = {{"Quote \" back\\slash\nnew line", "/Volumes/a\"b", 10, 5},
                                 {"Bad \xff\xc0 bytes \xe2\x82", "/Volumes/\xed\xa0\x80", 10, 5}};
             snapshot.battery->health = "Service\n\"Soon\"";
             snapshot.sensors = SensorAvailability::helper("1.4 \"beta\"\\");
             snapshot.temperatures = Temperatures({{"T\"\\\n", SensorGroup::cpu, 40}});
             machine.chip = "\\\\\"";
             machine.osVersion = "Linux \xf5";
         }},
        // Records put together by hand may repeat a key, a fan or a volume; texts that differ
        // only in bytes that are not UTF-8 escape alike.
        {"repeated readings, fans and volumes",
         [](SystemSnapshot& snapshot, SystemInfo&) {
             // The first two differ in size but not in labels, so they are one series. The last
             // two differ in a byte that is invalid either way and becomes the same replacement
             // character, so repeats have to be found among the escaped labels and not the raw
             // names.
             snapshot.volumes = {{"Data", "/mnt/data", 10, 5},
                                 {"Data", "/mnt/data", 20, 5},
                                 {"Bad \xff", "/mnt/bad", 10, 5},
                                 {"Bad \xfe", "/mnt/bad", 10, 5}};
             snapshot.temperatures.emplace();
             // The third reading shares its key with the others but not its group. As the group is
             // a label too, it is a series of its own and no repeat.
             snapshot.temperatures->readings = {{"TC0P", SensorGroup::cpu, 40},
                                                {"TC0P", SensorGroup::cpu, 41},
                                                {"TC0P", SensorGroup::gpu, 42}};
             snapshot.fans.emplace();
             snapshot.fans->readings = {{0, 1200, 1000, 6000}, {0, 1300, 1000, 6000}};
         }},
        {"devices with odd names, no rates and the largest totals",
         [](SystemSnapshot& snapshot, SystemInfo&) {
             // All bits set, 18446744073709551615, the largest total the type can hold.
             constexpr std::uint64_t most = ~std::uint64_t{0};
             // Added to the laptop's own interfaces, so a device without rates stands beside
             // devices that have them, within the same families.
             snapshot.network->interfaces.push_back(
                 {"en\"\\\n\xff", std::nullopt, std::nullopt, most, most});
             snapshot.disks->disks.push_back({"sd\xc0\"", std::nullopt, std::nullopt, most, 0});
         }},
        {"numbers that are not finite",
         [=](SystemSnapshot& snapshot, SystemInfo&) {
             // NaN and infinity are placed among rates, load averages, processor shares, the
             // uptime and the fans, so the number writer meets them in many families. The first
             // processor's share can be set because the laptop snapshot has 16.
             snapshot.disks->bytesReadPerSecond = nan;
             snapshot.load = LoadAverage{inf, nan, 1};
             snapshot.network = NetworkThroughput{inf, nan, {}};
             snapshot.cpu->perCoreBusy[0] = nan;
             snapshot.uptime = -inf;
             snapshot.fans = Fans({{0, nan, inf, nan}});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so no change carries over into the next.
        SystemSnapshot snapshot = laptopSnapshot();
        SystemInfo machine = laptopMachine();
        row.change(snapshot, machine);
        const std::string exposition = renderPrometheus(snapshot, machine, {});
        const Check check = promtool(exposition);
        ASSERT_NE(check.status, -1) << "promtool did not run (Debian package prometheus)";
        EXPECT_EQ(check.status, 0) << check.output << "\n" << exposition;
        // The output has to be empty as well as the status 0, so a remark that leaves the status
        // alone still fails the row.
        EXPECT_EQ(check.output, "") << exposition;
        // The samples are not used. The call is made for the checks inside it, such as the one
        // against repeated series.
        samplesOf(exposition);
    }
}

// Of two samples of one series, the first is written.
// A volume left out for not answering in time is a sample of its own, by its mount point; a
// machine whose volumes all answered writes no such family.
TEST(PrometheusExpositionTests, NamesEachVolumeThatDidNotAnswer) {
    SystemSnapshot snapshot = laptopSnapshot();
    // Searches for the family before any volume is marked, so the later samples can come only from
    // the two paths set below.
    EXPECT_TRUE(named(samplesOf(renderPrometheus(snapshot, laptopMachine(), {})),
                      "orrelin_volume_unanswered")
                    .empty());
    snapshot.unansweredVolumes = {"/mnt/nas", "/home/alex/remote"};
    const auto unanswered =
        named(samplesOf(renderPrometheus(snapshot, laptopMachine(), {})),
              "orrelin_volume_unanswered");
    ASSERT_EQ(unanswered.size(), 2U);
    EXPECT_EQ(unanswered[0].labels, "path=\"/mnt/nas\"");
    EXPECT_EQ(unanswered[1].labels, "path=\"/home/alex/remote\"");
    // The value is a constant 1, as the information is in the path label.
    EXPECT_EQ(unanswered[0].value, 1);
}

// Two readings share one key and two fans share the number 0, each pair with different figures.
// The kept fan has to be the first one in all three families: 1200, 1000 and 6000, never a mix
// with the 1300, 1100 and 6100 of the second.
TEST(PrometheusExpositionTests, WritesTheFirstOfARepeatedSeries) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.temperatures.emplace();
    snapshot.temperatures->readings = {{"TC0P", SensorGroup::cpu, 40},
                                       {"TC0P", SensorGroup::cpu, 41}};
    snapshot.fans.emplace();
    snapshot.fans->readings = {{0, 1200, 1000, 6000}, {0, 1300, 1100, 6100}};
    const auto samples = samplesOf(renderPrometheus(snapshot, laptopMachine(), {}));
    const auto temperatures = named(samples, "orrelin_temperature_celsius");
    ASSERT_EQ(temperatures.size(), 1U);
    EXPECT_EQ(temperatures[0].value, 40);
    for (const auto& [family, value] :
         std::vector<std::pair<std::string, double>>{{"orrelin_fan_speed_rpm", 1200},
                                                     {"orrelin_fan_minimum_rpm", 1000},
                                                     {"orrelin_fan_maximum_rpm", 6000}}) {
        SCOPED_TRACE(family);
        const auto found = named(samples, family);
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].value, value);
    }
}

TEST(PrometheusExpositionTests, EscapesLabelValuesAsTheFormatRequires) {
    struct Row {
        std::string value;
        std::string escaped;
    };
    // Backslash, double quote and line feed are escaped, while tab and carriage return pass
    // unchanged. A backslash followed by the letter n becomes two backslashes and n, which keeps
    // it apart from an escaped line feed. Invalid bytes give one replacement for each maximal
    // part: E2 82 is the valid start of a longer character and counts as one, whereas C0 can start
    // nothing, A0 may not follow ED, and 90 may not follow F4, so there each byte is replaced by
    // itself.
    const Row rows[] = {
        {"Macintosh HD", "Macintosh HD"},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"a\nb", "a\\nb"},
        {"\\n", "\\\\n"},
        {"tab\tand\rreturn", "tab\tand\rreturn"},
        {"Données €", "Données €"},
        {"\xff", "\uFFFD"},
        {"cut \xe2\x82", "cut \uFFFD"},  // one maximal subpart, one replacement
        {"overlong \xc0\xaf", "overlong \uFFFD\uFFFD"},
        {"surrogate \xed\xa0\x80", "surrogate \uFFFD\uFFFD\uFFFD"},
        {"beyond \xf4\x90\x80\x80", "beyond \uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(escapeLabelValue(row.value), row.escaped);
    }
}

TEST(PrometheusExpositionTests, WritesEachFigureUnderItsNameAndLabels) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.volumes = testing::sixVolumes();
    // A name with quotes, so that the comparison of volume labels further down covers escaping
    // within a whole exposition.
    snapshot.volumes[2].name = "Data \"2\"";
    const std::vector<Sample> samples = samplesOf(renderPrometheus(snapshot, laptopMachine(), {}));
    // A failed EXPECT does not stop the test, so the lambda has to return something for a missing
    // family. NaN equals nothing, itself included, so the caller's comparison fails too and no
    // absent figure passes by chance.
    const auto single = [&](const std::string& name) {
        const auto found = named(samples, name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? std::numeric_limits<double>::quiet_NaN() : found[0].value;
    };
    EXPECT_EQ(single("orrelin_memory_total_bytes"), static_cast<double>(snapshot.memory->total));
    EXPECT_EQ(single("orrelin_swap_used_bytes"), static_cast<double>(snapshot.memory->swapUsed));
    // Compared without a tolerance: the number has to be written with enough digits to read back
    // as the very same double.
    EXPECT_EQ(single("orrelin_cpu_busy_ratio"), snapshot.cpu->busy());
    EXPECT_EQ(single("orrelin_network_receive_bytes_per_second"),
              snapshot.network->bytesInPerSecond);
    // The snapshot holds percent and the exposition a ratio, so 87 is written as 0.87.
    EXPECT_EQ(single("orrelin_battery_charge_ratio"), snapshot.battery->percentage / 100.0);
    EXPECT_EQ(single("orrelin_uptime_seconds"), snapshot.uptime);
    EXPECT_EQ(single("orrelin_snapshot_timestamp_seconds"),
              std::chrono::duration<double>(snapshot.timestamp.time_since_epoch()).count());

    const auto processors = named(samples, "orrelin_processor_busy_ratio");
    // Asserted before the loop, because a shorter list would make the indexing below run past its
    // end. The lists after this one are guarded in the same way.
    ASSERT_EQ(processors.size(), snapshot.cpu->perCoreBusy.size());
    for (std::size_t index = 0; index < processors.size(); ++index) {
        EXPECT_EQ(processors[index].labels, "cpu=\"" + std::to_string(index) + "\"");
        EXPECT_EQ(processors[index].value, snapshot.cpu->perCoreBusy[index]);
    }
    const auto volumes = named(samples, "orrelin_volume_total_bytes");
    ASSERT_EQ(volumes.size(), snapshot.volumes.size());
    for (std::size_t index = 0; index < volumes.size(); ++index) {
        const VolumeUsage& volume = snapshot.volumes[index];
        // The path is compared unescaped, which holds because no path in the made-up volumes has a
        // character that needs escaping.
        EXPECT_EQ(volumes[index].labels,
                  "volume=\"" + escapeLabelValue(volume.name) + "\",path=\"" + volume.path + "\"");
        EXPECT_EQ(volumes[index].value, static_cast<double>(volume.total));
    }
    const auto temperatures = named(samples, "orrelin_temperature_celsius");
    const auto& readings = snapshot.temperatures->readings;
    ASSERT_EQ(temperatures.size(), readings.size());
    for (std::size_t index = 0; index < readings.size(); ++index) {
        EXPECT_EQ(temperatures[index].labels, "group=\"" +
                                                  std::string(rawValue(readings[index].group)) +
                                                  "\",sensor=\"" + readings[index].key + "\"");
        EXPECT_EQ(temperatures[index].value, readings[index].celsius);
    }
    const auto fans = named(samples, "orrelin_fan_speed_ratio");
    ASSERT_EQ(fans.size(), snapshot.fans->readings.size());
    for (std::size_t index = 0; index < fans.size(); ++index) {
        // The index can stand for the fan's number because the two made-up fans are numbered 0 and
        // 1 in that order.
        EXPECT_EQ(fans[index].labels, "fan=\"" + std::to_string(index) + "\"");
        // The fraction is optional and is dereferenced unchecked, so this needs fans for which it
        // can be computed, as these are.
        EXPECT_EQ(fans[index].value, *snapshot.fans->readings[index].fraction());
    }
    const auto sensors = named(samples, "orrelin_sensors_info");
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0].labels, "source=\"helper\",helper_version=\"0.1.0\"");

    EXPECT_EQ(single("orrelin_load1"), 1.52);
    EXPECT_EQ(single("orrelin_load5"), 0.98);
    EXPECT_EQ(single("orrelin_load15"), 0.61);
    EXPECT_EQ(single("orrelin_disk_written_bytes_per_second"),
              snapshot.disks->bytesWrittenPerSecond);
    const auto received = named(samples, "orrelin_network_receive_bytes_total");
    const auto& interfaces = snapshot.network->interfaces;
    ASSERT_EQ(received.size(), interfaces.size());
    for (std::size_t index = 0; index < interfaces.size(); ++index) {
        EXPECT_EQ(received[index].labels, "device=\"" + interfaces[index].name + "\"");
        EXPECT_EQ(received[index].value, static_cast<double>(interfaces[index].bytesInTotal));
    }
    // Just the number of samples is compared here, one for each interface.
    EXPECT_EQ(named(samples, "orrelin_network_transmit_bytes_total").size(), interfaces.size());
    const auto written = named(samples, "orrelin_disk_written_bytes_total");
    ASSERT_EQ(written.size(), snapshot.disks->disks.size());
    EXPECT_EQ(written[0].labels, "device=\"disk0\"");
    EXPECT_EQ(written[0].value, static_cast<double>(snapshot.disks->disks[0].bytesWrittenTotal));
    EXPECT_EQ(named(samples, "orrelin_disk_read_bytes_total").size(), snapshot.disks->disks.size());
}

// The driver's chip and label as the labels chip and label, only where known; two sensors of one
// label on two chips stay two series, since the SMC key or the fan number is in each.
TEST(PrometheusExpositionTests, LabelsEachSensorWithItsChipAndLabelWhereKnown) {
    SystemSnapshot snapshot = laptopSnapshot();
    // The first two share chip and label and differ in the key alone, which is what keeps them two
    // series. The third has no chip or label.
    snapshot.temperatures = Temperatures({{"TG00", SensorGroup::gpu, 52, "amdgpu", "edge"},
                                          {"TG01", SensorGroup::gpu, 50, "amdgpu", "edge"},
                                          {"TG0P", SensorGroup::gpu, 55}});
    snapshot.fans = Fans({{0, 2000, 1000, 6000, "applesmc", "Left side"}});
    const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
    const std::vector<Sample> samples = samplesOf(exposition);
    const auto temperatures = named(samples, "orrelin_temperature_celsius");
    ASSERT_EQ(temperatures.size(), 3u);
    EXPECT_EQ(temperatures[0].labels, R"(group="GPU",sensor="TG00",chip="amdgpu",label="edge")");
    EXPECT_EQ(temperatures[1].labels, R"(group="GPU",sensor="TG01",chip="amdgpu",label="edge")");
    // Unknown labels are left out, not written empty. That differs from helper_version, which
    // other tests expect as an empty text.
    EXPECT_EQ(temperatures[2].labels, R"(group="GPU",sensor="TG0P")");
    // All four families come from the same fan and have to carry the same labels, or a query could
    // not join a speed with its limits.
    for (const char* family : {"orrelin_fan_speed_rpm", "orrelin_fan_minimum_rpm",
                               "orrelin_fan_maximum_rpm", "orrelin_fan_speed_ratio"}) {
        SCOPED_TRACE(family);
        const auto fans = named(samples, family);
        ASSERT_EQ(fans.size(), 1u);
        EXPECT_EQ(fans[0].labels, R"(fan="0",chip="applesmc",label="Left side")");
    }
    const Check check = promtool(exposition);
    EXPECT_EQ(check.status, 0) << check.output;
}

// Each disk's operation counters under node_exporter's names, only for the disks that have them.
TEST(PrometheusExpositionTests, WritesEachDisksOperationCounters) {
    SystemSnapshot snapshot = laptopSnapshot();
    // The test needs two disks: the first gets counters and the second stays without, so one
    // sample per family shows that the second was left out and not written as zeros.
    ASSERT_GE(snapshot.disks->disks.size(), 2u);
    // The count of reads is 2^60 + 1, which a double would round to 2^60, so it is missing from
    // the table below and is looked for as text at the end.
    snapshot.disks->disks[0].operations =
        DiskOperationTotals{(std::uint64_t{1} << 60) + 1, 476152, 40.612, 330.117, 262.032};
    const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
    const std::vector<Sample> samples = samplesOf(exposition);
    const std::string disk = "device=\"" + snapshot.disks->disks[0].name + "\"";
    const std::vector<std::pair<std::string, double>> expected = {
        {"orrelin_disk_writes_completed_total", 476152},
        {"orrelin_disk_read_time_seconds_total", 40.612},
        {"orrelin_disk_write_time_seconds_total", 330.117},
        {"orrelin_disk_io_time_seconds_total", 262.032},
    };
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        const auto found = named(samples, name);
        ASSERT_EQ(found.size(), 1u) << "the disk without counters has none";
        EXPECT_EQ(found[0].labels, disk);
        EXPECT_EQ(found[0].value, value);
    }
    // A count is written exactly, past 2^53 too.
    EXPECT_NE(exposition.find("orrelin_disk_reads_completed_total{" + disk + "} 1152921504606846977\n"),
              std::string::npos)
        << exposition;
    const Check check = promtool(exposition);
    EXPECT_EQ(check.status, 0) << check.output;
}

// Each processor's seconds per mode as counters under node_exporter's names: cpu and mode.
TEST(PrometheusExpositionTests, WritesEachProcessorsSecondsPerModeAsCounters) {
    SystemSnapshot snapshot = laptopSnapshot();
    // Every processor gets zeros first and then the second one gets distinct figures, so a value
    // written for the wrong processor or mode shows up.
    snapshot.cpu->processorSeconds.assign(snapshot.cpu->perCoreBusy.size(), ProcessorSeconds{});
    snapshot.cpu->processorSeconds[1] = {2916.69, 29.73, 502.9, 33571.27, 78.01, 93.25, 59.7, 0};
    const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
    const std::vector<Sample> samples = samplesOf(exposition);
    const auto seconds = named(samples, "orrelin_cpu_seconds_total");
    // Eight modes for each processor, zeros included: 128 samples for the 16 processors.
    ASSERT_EQ(seconds.size(), 8 * snapshot.cpu->perCoreBusy.size());
    const std::vector<std::pair<std::string, double>> second = {
        {"user", 2916.69}, {"nice", 29.73},   {"system", 502.9},  {"idle", 33571.27},
        {"iowait", 78.01}, {"irq", 93.25}, {"softirq", 59.7}, {"steal", 0}};
    for (std::size_t mode = 0; mode < second.size(); ++mode) {
        SCOPED_TRACE(second[mode].first);
        // The samples are grouped by processor, so those of processor 1 start at index 8, after
        // the eight modes of processor 0.
        EXPECT_EQ(seconds[8 + mode].labels, "cpu=\"1\",mode=\"" + second[mode].first + "\"");
        EXPECT_EQ(seconds[8 + mode].value, second[mode].second);
    }
    const Check check = promtool(exposition);
    EXPECT_EQ(check.status, 0) << check.output;
    // Without the kernel's counters (macOS), no such family.
    snapshot.cpu->processorSeconds.clear();
    EXPECT_EQ(renderPrometheus(snapshot, laptopMachine(), {}).find("orrelin_cpu_seconds_total"),
              std::string::npos);
}

// The totals are counters, written as exact integers even past 2^53, where a double would
// round them; the rates and load averages are gauges.
TEST(PrometheusExpositionTests, WritesTotalsAsExactCounters) {
    SystemSnapshot snapshot = laptopSnapshot();
    // One total is 2^60 + 1 and the other the largest 64-bit number, both beyond what a double
    // holds exactly. The second interface has an extra 32 for totals that wrap at 2^32; the first
    // leaves it out and is written as not wrapping.
    snapshot.network->interfaces = {
        {"en0", 1, 1, (std::uint64_t{1} << 60) + 1, 18446744073709551615u},
        {"en1", 1, 1, 5, 6, 32}};
    const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
    // Which totals wrap at 2^32, so that a drop to 0 is not taken for a reset of a whole one.
    EXPECT_NE(exposition.find("# TYPE orrelin_network_totals_wrapping gauge\n"
                              "orrelin_network_totals_wrapping{device=\"en0\"} 0\n"
                              "orrelin_network_totals_wrapping{device=\"en1\"} 1\n"),
              std::string::npos)
        << exposition;
    // The TYPE line and the first sample are searched for as one text, so nothing may stand
    // between them.
    EXPECT_NE(exposition.find("# TYPE orrelin_network_receive_bytes_total counter\n"
                              "orrelin_network_receive_bytes_total{device=\"en0\"} "
                              "1152921504606846977\n"),
              std::string::npos)
        << exposition;
    EXPECT_NE(exposition.find("orrelin_network_transmit_bytes_total{device=\"en0\"} "
                              "18446744073709551615\n"),
              std::string::npos);
    for (const char* counter : {"orrelin_disk_read_bytes_total", "orrelin_disk_written_bytes_total",
                                "orrelin_network_transmit_bytes_total"}) {
        EXPECT_NE(exposition.find(std::string("# TYPE ") + counter + " counter\n"),
                  std::string::npos)
            << counter;
    }
    for (const char* gauge :
         {"orrelin_load1", "orrelin_load15", "orrelin_network_receive_bytes_per_second",
          "orrelin_disk_read_bytes_per_second"}) {
        EXPECT_NE(exposition.find(std::string("# TYPE ") + gauge + " gauge\n"), std::string::npos)
            << gauge;
    }
}

TEST(PrometheusExpositionTests, GivesTheTimeToEmptyOrToFullEachUnderItsOwnName) {
    struct Row {
        const char* name;
        BatteryStatus battery;
        std::map<std::string, double> times;  // family to seconds
    };
    // Being on mains decides the name, not whether it charges: 40 minutes on mains without
    // charging still count towards full. The minutes are written as seconds, so 245 become 14,700.
    // Without an estimate neither family is written.
    const std::vector<Row> rows{
        {"on battery",
         BatteryStatus(60, false, false, false, 245),
         {{"orrelin_battery_time_to_empty_seconds", 245 * 60.0}}},
        {"charging on mains",
         BatteryStatus(80, true, true, false, 40),
         {{"orrelin_battery_time_to_full_seconds", 40 * 60.0}}},
        {"on mains, not charging",
         BatteryStatus(80, false, true, false, 40),
         {{"orrelin_battery_time_to_full_seconds", 40 * 60.0}}},
        {"on battery, still estimating", BatteryStatus(60, false, false, false), {}},
        {"full on mains", BatteryStatus(100, false, true, true), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SystemSnapshot snapshot = laptopSnapshot();
        snapshot.battery = row.battery;
        std::map<std::string, double> times;
        for (const Sample& sample : samplesOf(renderPrometheus(snapshot, laptopMachine(), {}))) {
            // Also catches any name with "remaining" in it, so a family that left the direction
            // open would appear as an extra entry and fail the comparison.
            if (sample.name.starts_with("orrelin_battery_time") ||
                sample.name.find("remaining") != std::string::npos) {
                times[sample.name] = sample.value;
            }
        }
        // The whole map is compared, so a time written under both names fails, as does a missing
        // one.
        EXPECT_EQ(times, row.times);
    }
}

TEST(PrometheusExpositionTests, SpellsTheSensorSourceAsTheJSONLineDoes) {
    // A source without a helper version still has the label, with an empty value, so the set of
    // labels is the same for every source.
    const std::vector<std::pair<SensorAvailability, std::string>> rows{
        {SensorAvailability::helper("1.4"), "source=\"helper\",helper_version=\"1.4\""},
        {SensorAvailability::helperStale(Date{}), "source=\"helperStale\",helper_version=\"\""},
        {SensorAvailability::direct(), "source=\"direct\",helper_version=\"\""},
        {SensorAvailability::helperMissing(), "source=\"helperMissing\",helper_version=\"\""},
    };
    for (const auto& [availability, labels] : rows) {
        SCOPED_TRACE(labels);
        SystemSnapshot snapshot = SystemSnapshot::empty();
        snapshot.sensors = availability;
        const auto sensors = named(samplesOf(renderPrometheus(snapshot, laptopMachine(), {})),
                                   "orrelin_sensors_info");
        ASSERT_EQ(sensors.size(), 1u);
        EXPECT_EQ(sensors[0].labels, labels);
        // The same snapshot goes through the JSON renderer, and its text has to hold the name that
        // sensorSourceName gives for this state.
        const std::string line = renderJSONLine(snapshot, laptopMachine(), {});
        EXPECT_NE(
            line.find("\"source\":\"" + std::string(sensorSourceName(availability.kind())) + "\""),
            std::string::npos)
            << line;
        // Ties the text expected in this row to the same function, so all three spellings have to
        // change together.
        EXPECT_NE(labels.find(std::string(sensorSourceName(availability.kind()))),
                  std::string::npos);
    }
}

// The stalled time is a counter per resource and kind, the averages gauges per window, both as
// the snapshot holds them (the averages as ratios); macOS's level and share are gauges of their
// own.
TEST(PrometheusExpositionTests, WritesThePressureStallsAsCountersAndRatios) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.pressure = testing::linuxPressure();
    const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
    const std::vector<Sample> samples = samplesOf(exposition);
    EXPECT_NE(exposition.find("# TYPE orrelin_pressure_stall_seconds_total counter\n"),
              std::string::npos);
    // A list of pairs and not a map, so the order of resources and kinds is checked along with the
    // values.
    std::vector<std::pair<std::string, double>> totals;
    for (const Sample& sample : named(samples, "orrelin_pressure_stall_seconds_total")) {
        totals.emplace_back(sample.labels, sample.value);
    }
    // The CPU has just the "some" kind, as its "full" figures are absent from the snapshot. A
    // missing kind is left out and not written as 0.
    EXPECT_EQ(totals, (std::vector<std::pair<std::string, double>>{
                          {"resource=\"cpu\",kind=\"some\"", 4.2},
                          {"resource=\"memory\",kind=\"some\"", 96},
                          {"resource=\"memory\",kind=\"full\"", 31},
                          {"resource=\"io\",kind=\"some\"", 7.5},
                          {"resource=\"io\",kind=\"full\"", 2.5}}));
    const auto ratios = named(samples, "orrelin_pressure_stall_ratio");
    // Five stalls, one for the CPU and two each for memory and I/O, times three windows.
    ASSERT_EQ(ratios.size(), 15u);
    // The three windows of the CPU come first, so index 3 is the shortest window of memory's
    // "some" and index 5 its longest. The snapshot holds percent, so 12.5 is written as 0.125 and
    // 2 as 0.02.
    EXPECT_EQ(ratios[3].labels, "resource=\"memory\",kind=\"some\",window=\"10s\"");
    EXPECT_EQ(ratios[3].value, 0.125);
    EXPECT_EQ(ratios[5].labels, "resource=\"memory\",kind=\"some\",window=\"300s\"");
    EXPECT_EQ(ratios[5].value, 0.02);
    EXPECT_TRUE(named(samples, "orrelin_memory_pressure_level").empty());

    // The stalls are replaced by macOS's two figures, so the stall families have to disappear and
    // the other two take their place.
    snapshot.pressure =
        Pressure{std::nullopt, std::nullopt, std::nullopt, MemoryPressureLevel::critical, 7};
    const std::vector<Sample> mac = samplesOf(renderPrometheus(snapshot, laptopMachine(), {}));
    EXPECT_TRUE(named(mac, "orrelin_pressure_stall_seconds_total").empty());
    ASSERT_EQ(named(mac, "orrelin_memory_pressure_level").size(), 1u);
    // The level is written as a number, with 2 for critical. The share goes from percent to a
    // ratio, 7 to 0.07.
    EXPECT_EQ(named(mac, "orrelin_memory_pressure_level")[0].value, 2);
    ASSERT_EQ(named(mac, "orrelin_memory_available_ratio").size(), 1u);
    EXPECT_EQ(named(mac, "orrelin_memory_available_ratio")[0].value, 0.07);
}

TEST(PrometheusExpositionTests, LeavesOutTheFamiliesOfAbsentFigures) {
    const std::vector<Sample> samples =
        samplesOf(renderPrometheus(SystemSnapshot::empty(), laptopMachine(), {}));
    std::set<std::string> names;
    for (const Sample& sample : samples) {
        names.insert(sample.name);
    }
    // The complete set of names: what describes the machine, the uptime and the sensor source are
    // written even when nothing was sampled. A new family that does not depend on a figure has to
    // be added here.
    EXPECT_EQ(names, (std::set<std::string>{"orrelin_machine_info", "orrelin_machine_processors",
                                            "orrelin_uptime_seconds", "orrelin_sensors_info"}));
    EXPECT_EQ(named(samples, "orrelin_sensors_info").at(0).labels,
              "source=\"direct\",helper_version=\"\"");
}

// Counts only: a series per process would give a fleet one series per pid it ever ran.
TEST(PrometheusExpositionTests, WritesTheProcessCountsAndNoSeriesPerProcess) {
    SystemSnapshot snapshot = SystemSnapshot::empty();
    // The last count is absent, and it is the one whose family has to be missing below.
    snapshot.processCounts = ProcessCounts{412, 1500, 3, std::nullopt};
    Processes processes;
    ProcessUsage compiler;
    // An unusual number and name, so that finding either in the text can only mean that the
    // process was written. Starting from the empty snapshot keeps other digits out of the way.
    compiler.pid = 4242;
    compiler.name = "cc1plus";
    compiler.cpu = 1;
    processes.byCPU = {compiler};
    snapshot.processes = processes;
    const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
    const std::vector<Sample> samples = samplesOf(exposition);
    const std::pair<const char*, double> rows[] = {
        {"orrelin_processes", 412},
        {"orrelin_threads", 1500},
        {"orrelin_processes_running", 3},
    };
    for (const auto& [name, value] : rows) {
        SCOPED_TRACE(name);
        ASSERT_EQ(named(samples, name).size(), 1u);
        EXPECT_EQ(named(samples, name)[0].value, value);
    }
    EXPECT_TRUE(named(samples, "orrelin_processes_blocked").empty());
    // The whole text is searched, not the samples, so a process in a label or a HELP line would be
    // found too.
    EXPECT_EQ(exposition.find("4242"), std::string::npos);
    EXPECT_EQ(exposition.find("cc1plus"), std::string::npos);
}

TEST(PrometheusExpositionTests, GivesEachPresentFigureItsAlertLevel) {
    SystemSnapshot snapshot = laptopSnapshot();
    // The shares add up to 0.98 busy, which has to grade as critical, while the battery at 15
    // percent and off mains has to grade as a warning.
    snapshot.cpu = testing::cpuUsage(4, 0.9, 0.08);
    snapshot.battery = BatteryStatus(15, false, false, false);
    std::map<std::string, double> levels;
    for (const Sample& sample :
         named(samplesOf(renderPrometheus(snapshot, laptopMachine(), {})), "orrelin_alert_level")) {
        levels[sample.labels] = sample.value;
    }
    // The levels are numbers: 0 for none, 1 for a warning, 2 for critical. The whole map is
    // compared, so a figure at level 0 must still be written, and a figure added to the alerts
    // needs an entry here.
    EXPECT_EQ(levels, (std::map<std::string, double>{{"figure=\"cpu\"", 2},
                                                     {"figure=\"memory\"", 0},
                                                     {"figure=\"swap\"", 0},
                                                     {"figure=\"disk\"", 0},
                                                     {"figure=\"battery\"", 1},
                                                     {"figure=\"cpu-temperature\"", 0},
                                                     {"figure=\"gpu-temperature\"", 0},
                                                     {"figure=\"memory-pressure\"", 0}}));
}

}  // namespace
}  // namespace orrelin::monitor
