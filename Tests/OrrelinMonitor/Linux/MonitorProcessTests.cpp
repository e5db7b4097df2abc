// Linux only: a fixture /proc and /sys tree through ORRELIN_SYSTEM_ROOT, the XDG_RUNTIME_DIR feed.
// The built monitor as a process on a made-up machine: a fixture tree with 16 processors, six
// volumes (some with long names), a battery, and the example SMC image for temperatures and fans.
// Checks the text view, the JSON lines, the Prometheus file, and the refusals of bad command
// lines and thresholds files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrrelinCore/Formatting.hpp"
#include "OrrelinMonitor/MonitorProcess.hpp"
#include "OrrelinMonitor/Terminal.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::linesOf;
using testing::runMonitor;
using testing::TemporaryDirectory;
using testing::writeFile;

// The tree the monitor reads in place of the real /proc and /sys, handed over by environment().
// The figures expected below, such as 16 processors, a battery at 0.6 and a one-minute load of
// 2.4, come from its files, so a change to the fixture has to be matched here.
const fs::path machine = fs::path(ORRELIN_FIXTURES_DIR) / "machine-monitor";
// MemTotal of the fixture's /proc/meminfo, in bytes.
constexpr std::uint64_t fixtureMemory = std::uint64_t{16092476} * 1024;
// The volumes the fixture's mount table offers a user, in display order: the root first, then
// by name. /srv/www is a bind mount of /home and the rest are system mounts.
const std::vector<std::string> fixtureVolumes{
    "/",      "Backups of everything the family ever photographed",
    "home",   "Install macOS Sonoma Installer Volume 14.4.1",
    "Photos", "Time Machine"};
// The machine-readable outputs count the volumes that hold data but are not browsed too: the
// fixture's /run, a tmpfs.
const std::vector<std::string> fixtureCountedVolumes{
    "/",      "Backups of everything the family ever photographed",
    "home",   "Install macOS Sonoma Installer Volume 14.4.1",
    "Photos", "run", "Time Machine"};

// GoogleTest builds a new object of this class for each test, so no test sees files another one
// left. Most tests call run() and judge the finished process by its exit status and two streams;
// the termination test starts its child itself, as it must signal it while it runs.
class MonitorProcessTests : public ::testing::Test {
protected:
    TemporaryDirectory scratch;

    // HOME and XDG_RUNTIME_DIR lie under scratch, which keeps the files and sensor feed of the
    // user who runs the tests out of the results. Nothing here puts a feed in the "run" folder,
    // and the test of the missing helper depends on that.
    [[nodiscard]] testing::Environment environment() const {
        return {{"ORRELIN_SYSTEM_ROOT", machine.string()},
                {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
                {"HOME", scratch.path().string()},
                {"XDG_RUNTIME_DIR", (scratch.path() / "run").string()},
                {"TZ", "UTC"},
                // The view draws its bars and separators in UTF-8 only in a UTF-8 locale.
                {"LANG", "C.UTF-8"}};
    }

    testing::Finished run(const std::vector<std::string>& arguments) {
        return runMonitor(arguments, environment(), scratch.path());
    }
};

// The label column is the first 13 bytes of a line; an alert mark may follow it, and the text
// starts at byte 15. On a continuation or empty line find_last_not_of gives npos, npos + 1 wraps
// to 0, and the erase leaves an empty label, by which callers know that the line belongs to the
// label above.
std::string labelOf(const std::string& line) {
    std::string label = line.substr(0, 13);
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}

TEST_F(MonitorProcessTests, ShowsTheMachineInTheTextViewWithinEightyColumns) {
    const auto result = run({"--source", "direct"});
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.error, "");
    const auto lines = linesOf(result.output);
    std::vector<std::string> labels;
    for (const std::string& line : lines) {
        // displayWidth counts columns, where size() would count bytes: "°" and "·" take two bytes
        // and a bar three, yet each fills one column.
        EXPECT_LE(displayWidth(line), 80u) << line;
        if (!labelOf(line).empty()) {
            labels.push_back(labelOf(line));
        }
    }
    // The whole list is compared, so a label that is missing, added or out of order fails.
    // Continuation lines were left out above, which is why the six volumes give "Disk" only once.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Machine", "System", "Uptime", "CPU", "Memory", "Swap",
                                        "Disk", "Disk I/O", "Network", "Load", "Pressure",
                                        "Tasks", "Battery", "Temperatures", "Fans", "Sensors"}));
    const std::string& frame = result.output;
    EXPECT_NE(frame.find("XPS 13 9310 · 11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz"),
              std::string::npos)
        << frame;
    EXPECT_NE(frame.find("· 16 processors\n"), std::string::npos) << frame;
    // One bar per processor is expected. All eight heights are counted, the lowest included, so
    // the total is 16 however busy each processor is shown. Searching on from at + 1 lands inside
    // a three-byte character, where no bar can match, so none is counted twice.
    std::size_t bars = 0;
    for (const char* bar : {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"}) {
        for (auto at = frame.find(bar); at != std::string::npos; at = frame.find(bar, at + 1)) {
            ++bars;
        }
    }
    EXPECT_EQ(bars, 16u);
    EXPECT_NE(frame.find(" of " + Formatting::bytes(fixtureMemory, true) + "\n"), std::string::npos)
        << frame;
    // One line per volume, each starting with the volume's name, cut where it is too long.
    std::vector<std::string> volumeLines;
    // The flag changes only on a line with a label, so it stays set over the unlabelled lines
    // below "Disk" and is cleared by the next label. The comparison has to be exact, since "Disk
    // I/O" also begins with "Disk".
    bool inDisk = false;
    for (const std::string& line : lines) {
        if (!labelOf(line).empty()) {
            inDisk = labelOf(line) == "Disk";
        }
        if (inDisk) {
            volumeLines.push_back(line.substr(15));
        }
    }
    // This has to stop the test on a mismatch, as the loop below indexes volumeLines by the
    // positions of fixtureVolumes.
    ASSERT_EQ(volumeLines.size(), fixtureVolumes.size()) << frame;
    for (std::size_t index = 0; index < fixtureVolumes.size(); ++index) {
        const std::string& name = fixtureVolumes[index];
        // A name of more than 24 bytes is expected to keep its first 23: "Install macOS Sonoma
        // Installer Volume 14.4.1" must show as "Install macOS Sonoma In" and whatever marks the
        // cut. Shorter names must appear whole.
        EXPECT_TRUE(volumeLines[index].starts_with(name.size() > 24 ? name.substr(0, 23) : name))
            << volumeLines[index];
    }
    EXPECT_NE(frame.find("Battery        " + Formatting::percent(0.6, 3) + " · charging"),
              std::string::npos)
        << frame;
    // The example image's hottest CPU sensor is TC0D at 58.5 °C; the 0 °C GPU diode is dropped.
    EXPECT_NE(frame.find("Temperatures   CPU 59°C · GPU 47°C"), std::string::npos) << frame;
    EXPECT_NE(frame.find("Fans           Fan 1 2160 RPM 20% · Fan 2 2050 RPM 18%"),
              std::string::npos)
        << frame;
    EXPECT_NE(frame.find("Sensors        read directly from the SMC"), std::string::npos) << frame;
}

// Lines are parsed with json::parse and read with at(), both of which throw on a malformed line or
// a missing member. GoogleTest reports that as a failure, so no separate check for presence is
// needed.
TEST_F(MonitorProcessTests, PrintsJSONLinesThatHoldTheFigures) {
    const auto result = run({"--source", "direct", "--json", "--watch", "0.2", "--count", "3"});
    ASSERT_EQ(result.status, 0) << result.error;
    const auto lines = linesOf(result.output);
    ASSERT_EQ(lines.size(), 3u) << result.output;
    std::string previous;
    for (const std::string& text : lines) {
        const json line = json::parse(text);
        // The stamps are compared as text, which follows time only while they keep one fixed-width
        // form with the largest unit first. Equal stamps pass, as frames 0.2 s apart may share
        // one, and the first is compared with the empty string, which sorts before everything.
        EXPECT_GE(line.at("timestamp").get<std::string>(), previous);
        previous = line.at("timestamp").get<std::string>();
        // Every frame comes after a full interval, so the rates are there from the first.
        EXPECT_EQ(line.at("cpu").at("processorBusyRatios").size(), 16u);
        EXPECT_EQ(line.at("machine").at("processorCount"), 16);
        EXPECT_EQ(line.at("memory").at("totalBytes").get<std::uint64_t>(), fixtureMemory);
        std::vector<std::string> names;
        for (const json& volume : line.at("volumes")) {
            names.push_back(volume.at("name"));
        }
        EXPECT_EQ(names, fixtureCountedVolumes);
        EXPECT_EQ(line.at("battery").at("chargeRatio"), 0.6);
        EXPECT_EQ(line.at("battery").at("charging"), true);
        std::set<std::string> keys;
        for (const json& reading : line.at("temperatures")) {
            keys.insert(reading.at("key"));
        }
        // A set makes the order of the readings irrelevant, while a sensor too many or too few
        // still fails.
        EXPECT_EQ(keys, (std::set<std::string>{"TA0P", "TB0T", "TC0D", "TC0P", "TC1C", "TG0P",
                                               "TH0P", "TM0P", "TW0P", "Ta0P", "Tm0P", "Ts0P"}));
        ASSERT_EQ(line.at("fans").size(), 2u);
        EXPECT_EQ(line.at("fans").at(0).at("rpm"), 2160.0);
        EXPECT_EQ(line.at("fans").at(1).at("rpm"), 2050.0);
        EXPECT_EQ(line.at("sensors"), json({{"source", "direct"}}));
        // The fixture's /proc/loadavg, and its whole disks with sectors of 512 bytes; the
        // counters stand still, so the rates are 0.
        EXPECT_EQ(line.at("loadAverage"),
                  json({{"oneMinute", 2.4}, {"fiveMinutes", 1.75}, {"fifteenMinutes", 1.02}}));
        std::vector<std::string> disks;
        for (const json& disk : line.at("disks").at("devices")) {
            disks.push_back(disk.at("name"));
            EXPECT_EQ(disk.at("writtenBytesPerSecond"), 0.0);
        }
        EXPECT_EQ(disks, (std::vector<std::string>{"nvme0n1", "sda", "mmcblk0", "sr0"}));
        // 30574408 sectors of 512 bytes are 15654096896 bytes, more than 32 bits hold, so the ull
        // suffix makes the product 64 bits wide on any platform.
        EXPECT_EQ(line.at("disks").at("devices").at(0).at("writtenBytesTotal"), 30574408ull * 512);
    }
}

// A second thread reads the target over and over while the monitor replaces it eight times. A
// replacement that could be seen half done would show up as a partial document. Afterwards the
// folder, promtool and a few samples are checked on the last file written.
TEST_F(MonitorProcessTests, WritesAPrometheusFileThatPromtoolAcceptsReplacingItWhole) {
    const fs::path file = scratch.path() / "textfile" / "orrelin.prom";
    fs::create_directories(file.parent_path());
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> partial{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = testing::readFile(file);
            // Empty reads are not counted, so the time before the first document appears is not
            // taken for a partial one. The check on reads below then proves that the thread saw at
            // least one document at all.
            if (!seen.empty()) {
                ++reads;
                // A whole document ends with the last family's sample and a line feed.
                if (!seen.ends_with("\n") ||
                    seen.find("# HELP orrelin_alert_level") == std::string::npos) {
                    ++partial;
                }
            }
        }
    });
    const auto result = run({"--source", "direct", "--prometheus", file.string(), "--watch", "0.1",
                             "--count", "8", "--volume-interval", "0"});
    // The reader is stopped and joined before the first ASSERT. A failed ASSERT returns from the
    // test, and destroying a std::thread that is still joinable ends the whole test program.
    done = true;
    reader.join();
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.output, "") << "the file replaces the text view";
    EXPECT_GT(reads, 0);
    EXPECT_EQ(partial, 0) << "of " << reads << " reads";
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        entries.push_back(entry.path().filename().string());
    }
    // Exactly one name may be left: a temporary file that outlived its write would be listed here
    // too.
    EXPECT_EQ(entries, std::vector<std::string>{"orrelin.prom"});

    // The shell runs this line, so the path is quoted against spaces and must not hold a single
    // quote itself. 2>&1 brings promtool's complaints into the text shown on failure.
    const std::string command = "promtool check metrics < '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // The output is read to its end before pclose, which waits for the command: a command blocked
    // on a full pipe would never finish. A promtool that is not installed makes the shell return
    // 127, so the test then fails rather than being skipped.
    for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, read);
    }
    EXPECT_EQ(pclose(pipe), 0) << output << "(promtool: Debian package prometheus)";
    EXPECT_EQ(output, "");
    const std::string exposition = testing::readFile(file);
    EXPECT_NE(exposition.find("orrelin_memory_total_bytes " + std::to_string(fixtureMemory)),
              std::string::npos);
    // The file carries the unrounded 58.5, where the text view shows the same sensor as 59°C.
    EXPECT_NE(exposition.find("orrelin_temperature_celsius{group=\"CPU\",sensor=\"TC0D\"} 58.5"),
              std::string::npos);
    // The path label is the mount point as the made-up machine knows it, without the folder of the
    // fixture tree in front.
    EXPECT_NE(exposition.find("orrelin_volume_total_bytes{volume=\"Time Machine\",path=\"/media/"
                              "alex/Time Machine\"}"),
              std::string::npos);
}

// Status 2 stands for a command line or file refused before any sampling; status 1, tested further
// down, for a run that started but could not write. Standard output must stay empty, so a program
// reading it never takes a refusal for data.
TEST_F(MonitorProcessTests, RefusesBadOptionsWithStatusTwoAndOneLine) {
    const std::vector<std::vector<std::string>> rows{
        {"--bogus"},
        {"--watch", "never"},
        {"--watch", "0"},
        {"--count", "2"},
        {"--watch", "--count", "0"},
        {"--source", "smc"},
        {"--volume-interval"},
        {"--prometheus", (fs::path("/nonexistent-orrelin") / "x.prom").string()},
        {"stray"},
    };
    for (const auto& arguments : rows) {
        // Rows with a single argument have no arguments[1], so the size is tested before it is
        // read.
        SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
        const auto result = run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        const auto lines = linesOf(result.error);
        ASSERT_EQ(lines.size(), 1u) << result.error;
        EXPECT_TRUE(lines[0].starts_with("orrelin: ")) << lines[0];
    }
}

TEST_F(MonitorProcessTests, RefusesBadThresholdsFilesBeforeSampling) {
    struct Row {
        const char* name;
        std::optional<std::string> contents;  // absent: no file at all
        const char* figure;                   // named in the error, when the fault lies in one
    };
    const std::vector<Row> rows{
        {"unreadable", std::nullopt, nullptr},
        {"not an object", R"(["cpu"])", nullptr},
        {"not JSON", "cpu: 80", nullptr},
        {"unknown figure", R"({"fan": {"enabled": true, "warning": 1, "critical": 2}})", "fan"},
        {"string where a number belongs",
         R"({"disk": {"enabled": true, "warning": "90", "critical": 95}})", "disk"},
        {"missing member", R"({"gpu-temperature": {"warning": 80, "critical": 90}})",
         "gpu-temperature"},
    };
    // This target is the witness that nothing was sampled: a run that got as far as a frame would
    // have created it. It is shared by all rows, so a file created by one row would fail the later
    // ones as well.
    const fs::path prometheus = scratch.path() / "never.prom";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = scratch.path() / (std::string(row.name) + ".json");
        if (row.contents) {
            writeFile(file, *row.contents);
        }
        const auto result =
            run({"--thresholds", file.string(), "--prometheus", prometheus.string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        const auto lines = linesOf(result.error);
        ASSERT_EQ(lines.size(), 1u) << result.error;
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        // The figure is searched with its quotes, so that a word in the file's path cannot satisfy
        // the check. Rows without a figure hold a null pointer, from which no std::string may be
        // built.
        if (row.figure != nullptr) {
            EXPECT_NE(lines[0].find("\"" + std::string(row.figure) + "\""), std::string::npos)
                << lines[0];
        }
        EXPECT_FALSE(fs::exists(prometheus)) << "nothing was sampled";
    }

    // A battery alerts when it runs low, so its warning of 70 lies above its critical 65 and must
    // be accepted. The same order for "cpu" is refused in the next test. This run also shows that
    // a sound file gets through.
    const fs::path good = scratch.path() / "good.json";
    writeFile(good, R"({"battery": {"enabled": true, "warning": 70, "critical": 65}})");
    const auto result = run({"--source", "direct", "--thresholds", good.string()});
    ASSERT_EQ(result.status, 0) << result.error;
    // The fixture's battery holds 60 %, under the file's critical limit of 65 %.
    EXPECT_NE(result.output.find("Battery      × " + Formatting::percent(0.6, 3)),
              std::string::npos)
        << result.output;
}

TEST_F(MonitorProcessTests, RefusesThresholdsThatAreNoRulesFileWithoutReadingThem) {
    const fs::path large = scratch.path() / "large.json";
    // 2 MiB of spaces after "{}" make 2097154 bytes of valid JSON, so only the size can be the
    // reason for the refusal.
    writeFile(large, "{}" + std::string(std::size_t{2} << 20, ' '));
    const fs::path reversed = scratch.path() / "reversed.json";
    writeFile(reversed, R"({"cpu": {"enabled": true, "warning": 95, "critical": 80}})");
    const fs::path ratios = scratch.path() / "ratios.json";
    // The limits are percentages, and 0.7 and 0.9 are in the right order, so only their size can
    // give them away as ratios.
    writeFile(ratios, R"({"memory": {"enabled": true, "warning": 0.7, "critical": 0.9}})");
    struct Row {
        fs::path file;
        const char* reason;
    };
    // /dev/zero and /dev/urandom never end, and /proc/self/mem fails on its first read.
    const std::vector<Row> rows{
        {"/dev/zero", "not a regular file"},
        {"/dev/urandom", "not a regular file"},
        {"/proc/self/mem", "Input/output error"},
        {scratch.path(), "Is a directory"},
        {large, "larger than 1 MiB"},
        {reversed, "warning 95 is above critical 80"},
        {ratios, "read like ratios"},
    };
    const fs::path prometheus = scratch.path() / "never.prom";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.string());
        const auto result =
            run({"--thresholds", row.file.string(), "--prometheus", prometheus.string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        const auto lines = linesOf(result.error);
        ASSERT_EQ(lines.size(), 1u) << result.error;
        EXPECT_TRUE(lines[0].starts_with("orrelin: ")) << lines[0];
        EXPECT_NE(lines[0].find(row.file.string()), std::string::npos) << lines[0];
        // Some reasons are the system's own error texts. They match only in English, which the
        // C.UTF-8 locale from environment() keeps.
        EXPECT_NE(lines[0].find(row.reason), std::string::npos) << lines[0];
        EXPECT_FALSE(fs::exists(prometheus)) << "nothing was sampled";
    }
}

// Writing replaces the target as a whole, which would put a plain file where a FIFO, folder or
// device had been. Each kind is therefore made, refused by name, and looked at again afterwards.
TEST_F(MonitorProcessTests, RefusesAPrometheusTargetThatIsNoRegularFileBeforeSampling) {
    const fs::path folder = scratch.path() / "textfile";
    fs::create_directories(folder);
    struct Row {
        const char* name;
        std::function<bool(const fs::path&)> make;  // false: not possible for this user
        mode_t type;
    };
    const std::vector<Row> rows{
        {"a FIFO", [](const fs::path& path) { return mkfifo(path.c_str(), 0600) == 0; }, S_IFIFO},
        {"a directory", [](const fs::path& path) { return fs::create_directory(path); }, S_IFDIR},
        // The same device as /dev/null, made here, so that a fault replaces only this node.
        {"a character device",
         [](const fs::path& path) {
             return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         S_IFCHR},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // substr(2) drops the leading "a ", so "a FIFO" gives "FIFO.prom". The full name is used
        // again in the expected message, so a new row has to begin with "a " too.
        const fs::path target = folder / (std::string(row.name).substr(2) + ".prom");
        // Making a device node takes a privilege that ordinary users lack. Such a row is noted and
        // passed over, so the test still passes without root, but with fewer kinds covered.
        if (!row.make(target)) {
            std::cout << "[ NOTE     ] " << row.name << ": cannot be made here (" << target
                      << ")\n";
            continue;
        }
        const auto result = run({"--source", "direct", "--prometheus", target.string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.error, "orrelin: --prometheus: " + target.string() + " is " + row.name +
                                    ", not a regular file\n");
        struct stat status {};
        // lstat looks at the node itself and would not follow a link put in its place. The mask
        // leaves only the file type, as the permission bits depend on the umask.
        ASSERT_EQ(lstat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, row.type) << "left as it was";
    }
    // A link is replaced by the file, as any other file; what it points to is never written.
    const fs::path elsewhere = scratch.path() / "elsewhere.prom";
    writeFile(elsewhere, "kept");
    const fs::path link = folder / "link.prom";
    fs::create_symlink(elsewhere, link);
    const auto result = run({"--source", "direct", "--prometheus", link.string()});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_NE(testing::readFile(link).find("orrelin_machine_info"), std::string::npos);
    EXPECT_EQ(testing::readFile(elsewhere), "kept");
}

TEST_F(MonitorProcessTests, RemovesTheTemporaryFilesAKilledRunLeftForItsTarget) {
    const fs::path folder = scratch.path() / "textfile";
    // A temporary file is named with a dot, the target's name, another dot and six characters.
    // Each name in the second list but the last misses by one detail: another target, five
    // characters instead of six, or no leading dot.
    const std::vector<std::string> leftovers{".orrelin.prom.Ab12Cd", ".orrelin.prom.zzzzzz"};
    // Another target's, and names no write of this program makes.
    const std::vector<std::string> others{".node.prom.Ab12Cd", ".orrelin.prom.Ab12C",
                                          "orrelin.prom.Ab12Cd", "notes.txt"};
    for (const auto& name : leftovers) {
        // The text breaks off in the middle of a word, like a file whose writer was killed.
        writeFile(folder / name, "# HELP orrelin_machine_info The mach");
    }
    for (const auto& name : others) {
        writeFile(folder / name, "not ours");
    }
    const auto result =
        run({"--source", "direct", "--prometheus", (folder / "orrelin.prom").string()});
    ASSERT_EQ(result.status, 0) << result.error;
    // Directory order is unspecified, so both sides are compared as sets. The new target has to be
    // there as well, which shows that the clean-up did not take the place of the write.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        left.insert(entry.path().filename().string());
    }
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert("orrelin.prom");
    EXPECT_EQ(left, expected);
}

TEST_F(MonitorProcessTests, SaysWhyEachPrometheusWriteFailedAndEndsWithStatusOne) {
    // A file name that fits, whose temporary file's name (seven characters longer) does not:
    // every write fails, for any user and on any file system.
    const fs::path target = scratch.path() / (std::string(245, 'n') + ".prom");
    struct Row {
        std::vector<std::string> arguments;
        std::size_t frames;
    };
    // The target's name is 250 bytes, within the usual limit of 255, while a temporary name of the
    // form seen in the test above comes to 258. Without --watch there is one frame and so one
    // message; with three frames there are three, since a failed write does not end the run early.
    const std::vector<Row> rows{
        {{}, 1},
        {{"--watch", "0.1", "--count", "3"}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frames);
        std::vector<std::string> arguments{"--source", "direct", "--prometheus", target.string()};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const auto result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        const auto lines = linesOf(result.error);
        EXPECT_EQ(lines.size(), row.frames) << result.error;
        for (const std::string& line : lines) {
            EXPECT_TRUE(
                line.starts_with("orrelin: --prometheus: cannot write " + target.string() + ": "))
                << line;
            EXPECT_NE(line.find("File name too long"), std::string::npos) << line;
        }
    }
}

// Only standard output is searched, so both answers have to go there and not to standard error.
TEST_F(MonitorProcessTests, AnswersHelpAndVersion) {
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--prometheus"), std::string::npos);
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.output.starts_with("orrelin ")) << version.output;
    EXPECT_EQ(linesOf(version.output).size(), 1u);
}

TEST_F(MonitorProcessTests, PointsAtTheHelperBesideItWhenTheFeedIsMissing) {
    // The fixture's volumes are folders of this build's tree, as full as the disk it lies on: the
    // disk alert is off, lest its legend join the sensor lines on a full build disk.
    const auto result =
        run({"--source", "feed", "--thresholds",
             (fs::path(ORRELIN_FIXTURES_DIR) / "thresholds/no-disk-alert.json").string()});
    // A missing feed is no failure of the run: the other figures are still shown, and the sensor
    // line says what to do.
    ASSERT_EQ(result.status, 0) << result.error;
    // The hint must name the helper in the monitor's own folder by its full path, so the expected
    // text is built from the path of the executable under test.
    const std::string helper =
        (fs::path(ORRELIN_MONITOR_EXECUTABLE).parent_path() / "OrrelinSensors").string();
    // The sensor line, its continuation lines joined.
    std::string sensors;
    bool inside = false;
    for (const std::string& line : linesOf(result.output)) {
        if (!labelOf(line).empty()) {
            inside = labelOf(line) == "Sensors";
        }
        if (inside) {
            // Where the line wraps depends on the length of the build path. Joining the pieces
            // with the separator restores the single text, so the comparison holds in any folder.
            sensors += (sensors.empty() ? "" : " · ") + line.substr(15);
        }
    }
    EXPECT_EQ(sensors, "helper not running · start it: " + helper + " &");
    EXPECT_NE(result.output.find("Temperatures   none"), std::string::npos) << result.output;
}

TEST_F(MonitorProcessTests, PrintsFrameAfterFrameWhenNotOnATerminal) {
    const auto result = run({"--source", "direct", "--watch", "0.1", "--count", "3"});
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "no control sequences in a file";
    std::size_t frames = 0;
    std::size_t blank = 0;
    for (const std::string& line : linesOf(result.output)) {
        // The "Machine" line opens a frame, so counting it counts frames. Blank lines stand
        // between frames only, hence two for three frames.
        frames += line.starts_with("Machine ") ? 1 : 0;
        blank += line.empty() ? 1 : 0;
    }
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(blank, 2u);
}

// This run has no --count and would go on for ever, so it is started as a child and ended by the
// signal. Status 0 shows that the monitor handled the request; death by the signal would be
// reported as a negative number.
TEST_F(MonitorProcessTests, EndsCleanlyOnATerminationRequest) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        testing::MonitorChild process(ORRELIN_MONITOR_EXECUTABLE,
                                      {"--source", "direct", "--watch", "0.2", "--json"},
                                      environment(), scratch.path() / "watch");
        // Output proves that the monitor is up and sampling. A signal sent straight after the
        // start could arrive before it is handled and kill the process by default.
        ASSERT_TRUE(testing::eventually(std::chrono::seconds(10),
                                        [&] { return !process.standardOutput().empty(); }));
        kill(process.pid(), signal);
        EXPECT_EQ(process.waitForExit(std::chrono::seconds(5)), 0);
        EXPECT_EQ(process.standardError(), "");
        // The last line matters most here: a frame cut short by the signal would not be valid
        // JSON. json::accept answers false instead of throwing, so the offending line gets
        // printed.
        for (const std::string& line : linesOf(process.standardOutput())) {
            EXPECT_TRUE(json::accept(line)) << line;
        }
    }
}

}  // namespace
}  // namespace orrelin::monitor
