// The text view drawn from made-up snapshots: its layout, its width on machines with many
// processors, volumes and long names, absent figures, alert markers and colour, and the line
// that says where the sensor data came from.
#include "OrrelinMonitor/TextView.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OrrelinCore/Formatting.hpp"
#include "OrrelinMonitor/MonitorSnapshots.hpp"
#include "OrrelinMonitor/Terminal.hpp"

namespace orrelin::monitor {
namespace {

using testing::at;
using testing::laptopMachine;
using testing::laptopSnapshot;

// A line starts with 13 columns of label, then one marker column and one space, so its values
// begin at column 15, which the tests write as labelColumns + 2. "Temperatures", the longest
// label, has 12 characters and still leaves a blank after it.
constexpr std::size_t labelColumns = 13;

// The newlines are dropped, and a final newline adds no empty entry, so "a\nb\n" gives two lines
// and an empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A continuation line, blank in its label columns, gives an empty string. find_last_not_of then
// returns npos, npos + 1 wraps to 0, and erase(0) removes everything. The other helpers rely on
// this to tell a labelled line from a continued one.
std::string labelOf(const std::string& line) {
    std::string label = line.substr(0, labelColumns);
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}

// The lines from the one labelled `label` up to the next labelled line.
std::vector<std::string> section(const std::string& frame, const std::string& label) {
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : linesOf(frame)) {
        // A line without a label leaves `inside` as it was, so continuation lines follow the label
        // above them. The comparison is for the whole label, which keeps "Disk I/O" out of the
        // section "Disk".
        if (!labelOf(line).empty()) {
            inside = labelOf(line) == label;
        }
        if (inside) {
            found.push_back(line);
        }
    }
    return found;
}

// The marker character at the start of a line's marker column.
std::string markerOf(const std::string& line) {
    // substr throws if the line is shorter than the label columns, so callers pass lines of a
    // labelled section. "×" takes two bytes in UTF-8, and taking one byte would return half of it;
    // the other markers, "!" and a blank, are one byte each.
    const std::string rest = line.substr(labelColumns);
    return rest.starts_with("×") ? "×" : rest.substr(0, 1);
}

// The search resumes one byte after each match, so overlapping matches count too. The tests use it
// for newlines, bar glyphs and fixed phrases, which cannot overlap themselves.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++found;
    }
    return found;
}

// Compares the whole frame exactly, so a change of wording, spacing, rounding or order in the view
// shows up here first. The other tests each look at one aspect and would miss, for instance, two
// sections that changed places.
TEST(TextViewTests, LaysOutEveryPartOfTheMachineInAlignedColumns) {
    const std::string expected =
        "Machine        MacBookPro16,1 · Intel(R) Core(TM) i9-9880H CPU @ 2.30GHz\n"
        "System         Version 14.4.1 (Build 23E224) · 16 processors\n"
        "Uptime         2d 7h 33m · sampled 2026-03-01T09:30:05Z\n"
        "CPU            \u200735% busy · user 25% · system 10%\n"
        "               ▁▁▂▂▃▃▄▄ ▅▅▆▆▇▇██\n"
        "Memory         \u200756%  9.0 GB of 16.0 GB\n"
        "               app 6.0 GB · wired 2.0 GB · compressed 1.0 GB · cached 4.0 GB\n"
        "Swap           \u200725%  512 MB of 2.0 GB\n"
        "Disk           Macintosh HD  \u200747%  266 GB free of 500 GB\n"
        "Disk I/O       read 2.5 MB/s · written 400 KB/s\n"
        "Network        in 1.5 MB/s · out 200 KB/s\n"
        "Load           1.52 0.98 0.61  (1, 5, 15 min)\n"
        "Pressure       memory normal · 62% available\n"
        "Battery        \u200787% · charging · 1:05 to full · health Good\n"
        "Temperatures   CPU 59°C · GPU 47°C · Memory 43°C · SSD 39°C · Battery 32°C\n"
        "               Wi-Fi 44°C · Enclosure 33°C · Airflow 30°C\n"
        "Fans           Fan 1 2160 RPM 20% · Fan 2 2050 RPM 18%\n"
        "Sensors        helper 0.1.0\n";
    EXPECT_EQ(renderText(laptopSnapshot(), laptopMachine(), {}), expected);
}

// The pressure line as each system gives it: Linux's "some" stalls of the last 10 seconds,
// macOS's level and available share, and only what is present.
TEST(TextViewTests, ShowsThePressureTheSystemGives) {
    // The first number of each set is the one the line shows. The two sets differ there, 12.5
    // against 4, so a view that took the "full" figures by mistake would print 4.00% and fail.
    const StallFigures some{12.5, 6.25, 2, 96};
    const StallFigures full{4, 2, 0.75, 31};
    struct Row {
        const char* name;
        std::optional<Pressure> pressure;
        const char* line;
    };
    // The members of Pressure are in order the stalls of cpu, memory and io, then the level and
    // the available share. A resource that has no "some" figures is left out of the line rather
    // than drawn as a dash. In the third row io stands at the same 12.50% that marks memory in the
    // second, yet the line has no marker, so io stalls do not raise one.
    const std::vector<Row> rows{
        {"absent", std::nullopt, "Pressure       –"},
        {"Linux, three resources",
         Pressure{ResourceStall{StallFigures{1.25, 0.5, 0.1, 4.2}, std::nullopt},
                  ResourceStall{some, full}, ResourceStall{StallFigures{0.3, 0.2, 0.1, 7.5}, full},
                  std::nullopt, std::nullopt},
         // 12.5 % of the time stalled on memory passes the built-in warning limit.
         "Pressure     ! some, 10 s: cpu 1.25% · memory 12.50% · io 0.30%"},
        {"Linux, a resource with only its full line",
         Pressure{std::nullopt, ResourceStall{std::nullopt, full}, ResourceStall{some, full},
                  std::nullopt, std::nullopt},
         "Pressure       some, 10 s: io 12.50%"},
        {"macOS under critical pressure",
         Pressure{std::nullopt, std::nullopt, std::nullopt, MemoryPressureLevel::critical, 7},
         "Pressure     × memory critical · 7% available"},
        {"macOS, the level alone",
         Pressure{std::nullopt, std::nullopt, std::nullopt, MemoryPressureLevel::warning,
                  std::nullopt},
         "Pressure     ! memory warning"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SystemSnapshot snapshot = laptopSnapshot();
        snapshot.pressure = row.pressure;
        const auto lines = linesOf(renderText(snapshot, laptopMachine(), {}));
        // The blank after the label is part of the prefix, so the match is on the complete label.
        // The first match is enough because each expected text is a single line.
        const auto found = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("Pressure ");
        });
        // The assertion ends the test when no line was found, which keeps the next statement from
        // dereferencing the end iterator.
        ASSERT_NE(found, lines.end());
        EXPECT_EQ(*found, row.line);
    }
}

// Each row pushes one part of the input to an extreme and the same two properties are then
// checked: no line is wider than the setting, apart from the command to paste, and no processor or
// volume is dropped to achieve that. Checking the width alone would let a view pass by leaving
// things out.
TEST(TextViewTests, FitsItsWidthWhateverTheMachineHas) {
    struct Row {
        const char* name;
        std::function<void(SystemSnapshot&, SystemInfo&, TextViewSettings&)> change;
        std::size_t processors;  // bars expected
        std::size_t volumes;     // volume lines expected
    };
    // Longer than any width used here, so the name has to be cut wherever it is drawn. The lambdas
    // below capture it by reference, which is sound because they run before the test function
    // returns.
    const std::string longName(200, 'x');
    const std::vector<Row> rows{
        {"16 processors and 6 volumes with long names",
         [](SystemSnapshot& snapshot, SystemInfo&, TextViewSettings&) {
             snapshot.volumes = testing::sixVolumes();
         },
         16, 6},
        {"128 processors",
         [](SystemSnapshot& snapshot, SystemInfo&, TextViewSettings&) {
             snapshot.cpu = testing::cpuUsage(128, 0.5, 0.2);
         },
         128, 1},
        {"every interface and disk, under long names, with the largest rates",
         [&](SystemSnapshot& snapshot, SystemInfo&, TextViewSettings& settings) {
             // Without this setting the added interface and disk would not be listed, and their
             // long names would go untested.
             settings.listEverything = true;
             snapshot.network->interfaces.push_back({longName, 1e300, 1e300, ~0ull, ~0ull});
             snapshot.disks->disks.push_back({longName, 1e300, std::nullopt, ~0ull, 0});
             snapshot.disks->bytesReadPerSecond = 1e300;
             snapshot.load = LoadAverage{1e12, 123456.78, 0};
         },
         16, 1},
        {"every temperature reading, under a long key",
         [](SystemSnapshot& snapshot, SystemInfo&, TextViewSettings& settings) {
             settings.listEverything = true;
             auto readings = snapshot.temperatures->readings;
             // Thirty more CPU readings cannot share one line, so the list has to wrap within its
             // group; the 90-character key after them is by itself wider than a line.
             for (int index = 0; index < 30; ++index) {
                 readings.push_back({"TC" + std::to_string(index) + "X", SensorGroup::cpu, 60});
             }
             readings.push_back({std::string(90, 'T'), SensorGroup::gpu, 50});
             snapshot.temperatures = Temperatures(readings);
         },
         16, 1},
        {"long machine texts, a long volume name and a long helper command",
         [&](SystemSnapshot& snapshot, SystemInfo& machine, TextViewSettings& settings) {
             machine.chip = longName;
             machine.modelIdentifier = longName;
             machine.osVersion = longName;
             snapshot.volumes[0].name = longName;
             snapshot.battery->health = longName;
             // A missing helper brings the hint with the command into the frame. That line is
             // exempt from the width check below, while the rest of this frame is not.
             snapshot.sensors = SensorAvailability::helperMissing();
             settings.helperCommand = "/" + longName + "/OrrelinSensors &";
         },
         16, 1},
        {"the largest figures",
         [](SystemSnapshot& snapshot, SystemInfo& machine, TextViewSettings&) {
             // The largest 64-bit count, used for every memory field and the volume's size. It
             // tests the width of the formatted figures as well as any sum or share made from
             // them.
             constexpr auto most = ~std::uint64_t{0};
             snapshot.memory = MemoryUsage{most, most, most, most, most, most, most, most};
             snapshot.volumes = {{"Huge", "/", most, 0}};
             snapshot.network = NetworkThroughput{1e300, 1e300, {}};
             snapshot.uptime = 1e15;
             snapshot.fans = Fans({{0, 1e12, 0, 1e12}, {1, 1e12, 0, 1e12}, {2, 1e12, 0, 1e12}});
             machine.coreCount = std::numeric_limits<std::int64_t>::max();
         },
         16, 1},
        {"a narrow terminal of 60 columns with everything",
         [](SystemSnapshot& snapshot, SystemInfo&, TextViewSettings& settings) {
             settings.width = 60;
             settings.listEverything = true;
             snapshot.volumes = testing::sixVolumes();
             // At 60 columns the values have 60 - 15 = 45 columns, so 64 bars need more than one
             // line and the count below shows that none was lost at the break.
             snapshot.cpu = testing::cpuUsage(64, 0.5, 0.2);
         },
         64, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from fresh copies, so a change made by one row cannot reach the next.
        SystemSnapshot snapshot = laptopSnapshot();
        SystemInfo machine = laptopMachine();
        TextViewSettings settings;
        row.change(snapshot, machine, settings);
        // Colour adds escape sequences that take bytes but no columns. Running both ways shows
        // that they neither widen a line nor change where names are cut.
        for (const bool colour : {false, true}) {
            settings.colour = colour;
            const std::string frame = renderText(snapshot, machine, settings);
            for (const std::string& line : linesOf(frame)) {
                // The one line allowed past the width holds the command to paste, whole.
                if (line.ends_with("start it: " + settings.helperCommand)) {
                    continue;
                }
                EXPECT_LE(displayWidth(line), settings.width) << line;
            }
            // Each processor is one glyph out of eight heights, so the sum over the heights is the
            // number of processors drawn. The whole frame is searched, which works as long as no
            // other part of the view uses these glyphs.
            std::size_t bars = 0;
            for (const char* bar : {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"}) {
                bars += count(frame, bar);
            }
            EXPECT_EQ(bars, row.processors);
            // The phrase occurs once in a volume's line. The memory and swap lines say "of"
            // without "free", so they do not add to the count.
            EXPECT_EQ(count(frame, " free of "), row.volumes);
        }
    }
}

// The top processes by CPU under the figures, as many as asked and as the rows allow, each
// row within the width whatever the names.
TEST(TextViewTests, ListsTheTopProcessesAsFarAsTheRowsAllow) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.processCounts = ProcessCounts{412, 1500, 3, std::nullopt};
    Processes processes;
    // The processes get falling CPU shares, 4.0, 2.0, 1.33 and so on, so the list is already in
    // the order its name byCPU promises. The first has a name too long for its column, the second
    // has no user name, and the names after the first contain a tab.
    for (std::int32_t pid = 1; pid <= 6; ++pid) {
        ProcessUsage usage;
        usage.pid = pid * 1000;
        usage.name = pid == 1 ? std::string(200, 'x') : "worker\t" + std::to_string(pid);
        usage.uid = 501;
        usage.user = pid == 2 ? std::optional<std::string>() : std::optional("ada");
        // The share is counted in processors, so 4.0 is four of them fully busy and is drawn as
        // 400.0%.
        usage.cpu = 4.0 / pid;
        usage.residentBytes = 1u << 20;
        processes.byCPU.push_back(usage);
    }
    snapshot.processes = processes;
    // The number of lines the figures take when no processes are listed. The row limits below are
    // counted from it, so they keep their meaning when the view gains or loses a line.
    const std::size_t figures = count(renderText(snapshot, laptopMachine(), {}), "\n");
    EXPECT_NE(renderText(snapshot, laptopMachine(), {})
                  .find("Tasks          412 processes · "
                        "1500 threads · 3 running\n"),
              std::string::npos);

    struct Row {
        const char* name;
        std::size_t asked;
        std::optional<std::size_t> rows;
        std::size_t width;
        std::size_t listed;
    };
    // The header takes a row of its own. With figures + 3 rows there is room for it and two
    // processes, although five were asked for. With figures + 1 only the header would fit, and it
    // is left out too, since it would stand above nothing.
    const Row rows[] = {
        {"none asked", 0, std::nullopt, 80, 0},
        {"three asked", 3, std::nullopt, 80, 3},
        {"more asked than there are", 10, std::nullopt, 80, 6},
        {"three asked in 60 columns", 3, std::nullopt, 60, 3},
        {"rows for the header and two", 5, figures + 3, 80, 2},
        {"rows for the header alone", 5, figures + 1, 80, 0},
        {"no rows left", 5, figures, 80, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextViewSettings settings;
        settings.processes = row.asked;
        settings.rows = row.rows;
        settings.width = row.width;
        const std::string text = renderText(snapshot, laptopMachine(), settings);
        // The lines above the table are counted again with this row's own width and limit, since
        // the figures may wrap differently at 60 columns than at the width used for `figures`.
        TextViewSettings without = settings;
        without.processes = 0;
        const std::size_t above = count(renderText(snapshot, laptopMachine(), without), "\n");
        // A list of n processes adds n + 1 lines, the extra one being the header, and an empty
        // list adds none.
        EXPECT_EQ(count(text, "\n"), above + (row.listed == 0 ? 0 : row.listed + 1));
        for (const std::string& line : linesOf(text)) {
            EXPECT_LE(displayWidth(line), row.width) << line;
        }
        if (row.listed > 0) {
            // The header and the rows are matched with their exact spacing, in the 60-column case
            // as well: a narrower view takes its columns from the name, not from the figures
            // before it.
            EXPECT_NE(text.find("Processes          PID USER          CPU    MEMORY  NAME\n"),
                      std::string::npos);
            EXPECT_NE(text.find("   1000 ada        400.0%    1.0 MB  xxxx"), std::string::npos);
            // A user without a name shows its uid; a control character in a name is drawn.
            EXPECT_NE(text.find("   2000 501        200.0%    1.0 MB  worker\u24092"),
                      std::string::npos);
        }
    }
}

// A name may take 24 columns. A wider one is cut, and each volume must keep one line of its own
// even when names are cut.
TEST(TextViewTests, CutsLongNamesButKeepsEveryVolumeApart) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.volumes = testing::sixVolumes();
    const std::string frame = renderText(snapshot, laptopMachine(), {});
    const auto disk = section(frame, "Disk");
    // Guards the loop, which uses the same index for a line and for the volume it should show.
    ASSERT_EQ(disk.size(), 6u);
    for (std::size_t index = 0; index < disk.size(); ++index) {
        const std::string& name = snapshot.volumes[index].name;
        SCOPED_TRACE(name);
        // A cut name keeps its beginning and shows that something is missing.
        const bool cut = displayWidth(name) > 24;
        // Looks for the first 20 bytes of a cut name, fewer than the 24 columns allowed, so the
        // test does not depend on the exact place of the cut.
        EXPECT_NE(disk[index].find(cut ? name.substr(0, 20) : name), std::string::npos);
        // Checked in both directions: a cut name must show the ellipsis, and a name that fits must
        // not.
        EXPECT_EQ(disk[index].find("…") != std::string::npos, cut);
    }
}

TEST(TextViewTests, ShowsEveryAbsentFigureAsAbsent) {
    // The members are in order the chip, the model, the system version and the processor count. An
    // empty version counts as absent just like a missing one, and a count of 1 tests the singular
    // "processor".
    const SystemInfo unknownMachine{std::nullopt, std::nullopt, "", 1};
    const std::string frame = renderText(SystemSnapshot::empty(), unknownMachine, {});
    struct Row {
        const char* label;
        const char* value;
    };
    // A dash stands for a figure that could not be given, "none" for things the machine does not
    // have or that list nothing, such as volumes, a battery or fans. Users can tell the two apart
    // only if the view keeps to this.
    const Row rows[] = {
        {"Machine", "–"},
        {"System", "– · 1 processor"},
        {"CPU", "–"},
        {"Memory", "–"},
        {"Swap", "–"},
        {"Disk", "none"},
        {"Disk I/O", "–"},
        {"Network", "–"},
        {"Load", "–"},
        {"Battery", "none"},
        {"Temperatures", "none"},
        {"Fans", "none"},
        // Read directly, and nothing found to read.
        {"Sensors", "no sensors found: no SMC or hwmon chip"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const auto lines = section(frame, row.label);
        // One line exactly: an absent figure must leave no empty continuation line behind, such as
        // a row for processor bars.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(labelColumns + 2), row.value);
    }
}

// --all lists each interface and each disk under the machine's rates, names lined up; one without
// a rate for the interval shows it as absent.
TEST(TextViewTests, ListsEveryInterfaceAndDiskWithAll) {
    SystemSnapshot snapshot = laptopSnapshot();
    // An interface that has counters but no rates. The 5 and 6 must not appear in its line, and
    // the missing rates must show as dashes, not as 0 B/s, which disk4 below shows for a real
    // zero.
    snapshot.network->interfaces.push_back({"bridge100", std::nullopt, std::nullopt, 5, 6});
    TextViewSettings settings;
    EXPECT_EQ(section(renderText(snapshot, laptopMachine(), settings), "Network").size(), 1u);
    settings.listEverything = true;
    const std::string frame = renderText(snapshot, laptopMachine(), settings);
    // The names are padded to the longest one in their own list plus two blanks. Here "bridge100"
    // sets 11 columns, while the disks need only 7.
    EXPECT_EQ(section(frame, "Network"),
              (std::vector<std::string>{
                  "Network        in 1.5 MB/s · out 200 KB/s",
                  "               en0        in 1.4 MB/s · out 180 KB/s",
                  "               en5        in 50.0 KB/s · out 20.0 KB/s",
                  "               bridge100  in – · out –",
              }));
    EXPECT_EQ(section(frame, "Disk I/O"),
              (std::vector<std::string>{
                  "Disk I/O       read 2.5 MB/s · written 400 KB/s",
                  "               disk0  read 2.5 MB/s · written 400 KB/s",
                  "               disk4  read 0 B/s · written 0 B/s",
              }));
}

TEST(TextViewTests, ListsEachSensorByItsChipAndLabelWithAll) {
    SystemSnapshot snapshot = laptopSnapshot();
    // The three ways to name a sensor: chip and label when both are known, chip and key when the
    // label is empty, and the key alone when neither is given.
    snapshot.temperatures = Temperatures({{"TC00", SensorGroup::cpu, 48, "coretemp", "Package id 0"},
                                          {"TC0P", SensorGroup::cpu, 50, "applesmc", ""},
                                          {"TC1C", SensorGroup::cpu, 47}});
    // The numbering starts at 0 in the data and at 1 on screen, so the second fan, which has no
    // label, becomes "Fan 2".
    snapshot.fans = Fans({{0, 2000, std::nullopt, std::nullopt, "applesmc", "Left side"},
                          {1, 1800, std::nullopt, std::nullopt, "", ""}});
    TextViewSettings settings;
    settings.listEverything = true;
    const std::string frame = renderText(snapshot, laptopMachine(), settings);
    EXPECT_EQ(section(frame, "Temperatures"),
              (std::vector<std::string>{
                  "Temperatures   CPU       coretemp Package id 0 48°C  applesmc TC0P 50°C",
                  "                         TC1C 47°C",
              }));
    EXPECT_EQ(section(frame, "Fans"),
              (std::vector<std::string>{"Fans           applesmc Left side 2000 RPM · Fan 2 1800 RPM"}));
    // Without --all a fan is its driver's label alone.
    settings.listEverything = false;
    EXPECT_EQ(section(renderText(snapshot, laptopMachine(), settings), "Fans"),
              (std::vector<std::string>{"Fans           Left side 2000 RPM · Fan 2 1800 RPM"}));
}

// The volumes a person browses come first; those that hold data but file managers hide (/boot,
// /tmp) come after them, with --all only; the volumes that did not answer are named on a line
// of their own either way.
TEST(TextViewTests, ListsHiddenVolumesWithAllAndNamesThoseThatDidNotAnswer) {
    constexpr std::uint64_t gigabyte = 1'000'000'000;
    SystemSnapshot snapshot = laptopSnapshot();
    // The last member, false for boot and tmp, marks a volume as hidden. The two kinds alternate
    // in the input, so the expected orders can come only from the view's own arrangement.
    snapshot.volumes = {{"/", "/", 100 * gigabyte, 50 * gigabyte},
                        {"boot", "/boot", 1 * gigabyte, gigabyte / 2, false},
                        {"Data", "/srv/data", 10 * gigabyte, 5 * gigabyte},
                        {"tmp", "/tmp", 8 * gigabyte, 8 * gigabyte, false}};
    snapshot.unansweredVolumes = {"/mnt/nas", "/home/alex/remote"};
    TextViewSettings settings;
    // Takes the first word from the value column on. That is the volume's name, as the names here
    // contain no blanks, and it is "not" for the line that starts "not answering".
    const auto namesOf = [](const std::vector<std::string>& lines) {
        std::vector<std::string> names;
        for (const std::string& line : lines) {
            const std::size_t start = line.find_first_not_of(' ', 15);
            names.push_back(line.substr(start, line.find(' ', start) - start));
        }
        return names;
    };
    const std::vector<std::string> browsed =
        section(renderText(snapshot, laptopMachine(), settings), "Disk");
    EXPECT_EQ(namesOf(browsed), (std::vector<std::string>{"/", "Data", "not"}));
    EXPECT_EQ(browsed.back(), "               not answering: /mnt/nas, /home/alex/remote");
    settings.listEverything = true;
    const std::vector<std::string> everything =
        section(renderText(snapshot, laptopMachine(), settings), "Disk");
    // Within the browsed and within the hidden volumes the given order is kept, and the line of
    // unanswered ones stays last.
    EXPECT_EQ(namesOf(everything), (std::vector<std::string>{"/", "Data", "boot", "tmp", "not"}));
}

TEST(TextViewTests, ShowsReadingsThatAreThereAndLeavesOutThoseThatAreNot) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.temperatures = Temperatures({{"TC0P", SensorGroup::cpu, 50}});
    snapshot.fans = Fans({{0, 1500, std::nullopt, std::nullopt}});
    // No time and no health are given, so the line ends after "charged" with no dash or separator
    // in their place.
    snapshot.battery = BatteryStatus(100, false, true, true);
    // A machine without swap has a total of 0, from which no percentage can be made. It reads
    // "none", unlike the dash shown when the memory figures are missing altogether.
    snapshot.memory->swapTotal = 0;
    snapshot.memory->swapUsed = 0;
    const std::string frame = renderText(snapshot, laptopMachine(), {});
    EXPECT_EQ(section(frame, "Temperatures").at(0).substr(labelColumns + 2), "CPU 50°C");
    // A fan without rated limits has no place between them to show.
    EXPECT_EQ(section(frame, "Fans").at(0).substr(labelColumns + 2), "Fan 1 1500 RPM");
    // 100% fills its three places, so no figure space comes before it.
    EXPECT_EQ(section(frame, "Battery").at(0).substr(labelColumns + 2), "100% · charged");
    EXPECT_EQ(section(frame, "Swap").at(0).substr(labelColumns + 2), "none");
}

// Tests the built-in limits from both sides where it can: a value equal to a limit already has the
// marker, and one just short of it does not. For the battery the comparison runs the other way, as
// a low charge is the bad end.
TEST(TextViewTests, MarksEachFigureThatReachesItsLimit) {
    struct Row {
        const char* name;
        std::function<void(SystemSnapshot&)> change;
        const char* label;
        std::size_t line;  // within the label's section
        const char* marker;
    };
    // Decimal, so 5 of 100 gigabytes free is exactly 95% used.
    constexpr std::uint64_t gigabyte = 1'000'000'000;
    // The first CPU row adds up to 79.99%, which rounds to 80% but must stay unmarked, so grading
    // cannot use the rounded figure. In the next, 0.70 + 0.10 added as doubles falls a hair below
    // 0.8 and must still count as reaching it. The memory row adds 99 before dividing to round up:
    // for a total of 10, 85% would otherwise give 850 / 100 = 8, under the limit, instead of 949 /
    // 100 = 9.
    const std::vector<Row> rows{
        {"cpu just under its warning",
         [](SystemSnapshot& s) { s.cpu = testing::cpuUsage(4, 0.70, 0.0999); }, "CPU", 0, " "},
        {"cpu at its warning", [](SystemSnapshot& s) { s.cpu = testing::cpuUsage(4, 0.70, 0.10); },
         "CPU", 0, "!"},
        {"cpu at its critical", [](SystemSnapshot& s) { s.cpu = testing::cpuUsage(4, 0.90, 0.05); },
         "CPU", 0, "×"},
        {"memory at its warning",
         [](SystemSnapshot& s) { s.memory->used = (s.memory->total * 85 + 99) / 100; }, "Memory", 0,
         "!"},
        {"swap at its critical",
         [](SystemSnapshot& s) { s.memory->swapUsed = s.memory->swapTotal; }, "Swap", 0, "×"},
        {"the second volume at its critical",
         [=](SystemSnapshot& s) {
             s.volumes.push_back({"Full", "/Volumes/Full", 100 * gigabyte, 5 * gigabyte});
         },
         "Disk", 1, "×"},
        {"a volume under its warning beside a full one",
         [=](SystemSnapshot& s) {
             // The same full volume, but the line checked is the one above it: each volume is
             // graded by itself.
             s.volumes.push_back({"Full", "/Volumes/Full", 100 * gigabyte, 5 * gigabyte});
         },
         "Disk", 0, " "},
        {"battery just above its warning",
         [](SystemSnapshot& s) { s.battery = BatteryStatus(21, false, false, false); }, "Battery",
         0, " "},
        {"battery at its warning",
         [](SystemSnapshot& s) { s.battery = BatteryStatus(20, false, false, false); }, "Battery",
         0, "!"},
        {"battery at its critical",
         [](SystemSnapshot& s) { s.battery = BatteryStatus(10, false, false, false); }, "Battery",
         0, "×"},
        {"one hot cpu sensor among cool ones",
         [](SystemSnapshot& s) {
             // The hottest sensor of a group decides. The two CPU sensors average 62.5, and a
             // marker based on the average could miss the one at 85.
             s.temperatures = Temperatures({{"TC0P", SensorGroup::cpu, 40},
                                            {"TC1C", SensorGroup::cpu, 85},
                                            {"TG0P", SensorGroup::gpu, 40}});
         },
         "Temperatures", 0, "!"},
        {"a critical gpu",
         [](SystemSnapshot& s) {
             s.temperatures = Temperatures({{"TG0P", SensorGroup::gpu, 95}});
         },
         "Temperatures", 0, "×"},
        {"a hot sensor of a group without a rule",
         [](SystemSnapshot& s) {
             // Storage has no limits of its own, so not even 110 degrees raises a marker; the
             // CPU's limits must not be applied to it.
             s.temperatures = Temperatures({{"TH0P", SensorGroup::storage, 110}});
         },
         "Temperatures", 0, " "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SystemSnapshot snapshot = laptopSnapshot();
        row.change(snapshot);
        const std::string frame = renderText(snapshot, laptopMachine(), {});
        const auto lines = section(frame, row.label);
        // Stops the test before the index below could run past the section.
        ASSERT_GT(lines.size(), row.line);
        EXPECT_EQ(markerOf(lines[row.line]), row.marker) << lines[row.line];
        // The legend comes with the first marker, and only then.
        const bool marked = count(frame, " ! ") + count(frame, " × ") > 0;
        EXPECT_EQ(frame.find("! warning · × critical") != std::string::npos, marked) << frame;
    }
}

TEST(TextViewTests, GradesWithTheRulesItIsGiven) {
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.cpu = testing::cpuUsage(4, 0.96, 0.03);
    TextViewSettings settings;
    // The first member switches the rule on or off. Switched off, it leaves the CPU unmarked at
    // 99%, although that is over both limits given here.
    settings.thresholds.setRule(Figure::cpu, {false, 80, 95});
    // Laptop memory stands at 56%, which the built-in limits leave unmarked. With 10 and 99 it
    // falls between warning and critical, so the marker must come from the rule given.
    settings.thresholds.setRule(Figure::memory, {true, 10, 99});
    const std::string frame = renderText(snapshot, laptopMachine(), settings);
    EXPECT_EQ(markerOf(section(frame, "CPU").at(0)), " ");
    EXPECT_EQ(markerOf(section(frame, "Memory").at(0)), "!");
}

TEST(TextViewTests, ColoursTheMarkedFiguresOnlyWhenAsked) {
    SystemSnapshot snapshot = laptopSnapshot();
    // 0.96 + 0.03 is 99%, critical and so bold red; the battery's 15 lies between its limits of 20
    // and 10, a warning and so yellow.
    snapshot.cpu = testing::cpuUsage(4, 0.96, 0.03);
    snapshot.battery = BatteryStatus(15, false, false, false);
    TextViewSettings settings;
    // Without colour the frame must contain no escape byte at all, since it may be going to a file
    // or a pipe.
    EXPECT_EQ(renderText(snapshot, laptopMachine(), settings).find('\x1b'), std::string::npos);

    settings.colour = true;
    const std::string frame = renderText(snapshot, laptopMachine(), settings);
    const std::string cpu = section(frame, "CPU").at(0);
    // The marker and the figure are coloured separately and each is reset at once, so the blanks
    // between them and the text after them stay plain. The label has no colour codes either, which
    // is why section() still finds it.
    EXPECT_NE(cpu.find("\x1b[1;31m×\x1b[0m"), std::string::npos) << cpu;
    // The expected figure comes from the same formatter, padded to three places, so this line
    // tests the colour around it and not the number format.
    EXPECT_NE(cpu.find("\x1b[1;31m" + std::string(Formatting::percent(0.99, 3)) + "\x1b[0m"),
              std::string::npos)
        << cpu;
    const std::string battery = section(frame, "Battery").at(0);
    EXPECT_NE(battery.find("\x1b[33m!\x1b[0m"), std::string::npos) << battery;
    // Unmarked figures stay plain.
    EXPECT_EQ(section(frame, "Network").at(0).find('\x1b'), std::string::npos);
}

TEST(TextViewTests, ColourIsWantedOnATerminalUnlessNoColorSaysOtherwise) {
    struct Row {
        bool terminal;
        std::optional<std::string> noColor;
        bool colour;
    };
    // Colour needs a terminal and a NO_COLOR that is unset or empty. Any other value turns it off,
    // "0" included, because what counts is that something is set and not what it says.
    const Row rows[] = {
        {true, std::nullopt, true},   {true, "1", false}, {true, "", true},
        {false, std::nullopt, false}, {false, "", false}, {true, "0", false},
    };
    for (const Row& row : rows) {
        // An unset variable is written out in the trace, as it would otherwise look the same as an
        // empty one.
        SCOPED_TRACE(::testing::Message() << "terminal " << row.terminal << ", NO_COLOR "
                                          << row.noColor.value_or("(unset)"));
        EXPECT_EQ(wantsColour(row.terminal, row.noColor), row.colour);
    }
}

TEST(TextViewTests, SaysWhereTheSensorDataCameFromAndHowToStartTheHelper) {
    struct Row {
        SensorAvailability sensors;
        std::string text;  // the line's values, continuation lines joined with " · "
    };
    const std::string hint = "start it: /opt/orrelin/OrrelinSensors &";
    // The hint comes only where starting the helper would bring something: when its data is stale
    // or it is not running. The stale time is shown to the whole second, without the last argument
    // given to at().
    const std::vector<Row> rows{
        {SensorAvailability::helper("1.4"), "helper 1.4"},
        {SensorAvailability::helperStale(at(2026, 3, 1, 9, 29, 40, 900000)),
         "helper stale since 2026-03-01T09:29:40Z · " + hint},
        {SensorAvailability::direct(), "read directly from the SMC"},
        {SensorAvailability::helperMissing(), "helper not running · " + hint},
    };
    TextViewSettings settings;
    settings.helperCommand = "/opt/orrelin/OrrelinSensors &";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        SystemSnapshot snapshot = laptopSnapshot();
        snapshot.sensors = row.sensors;
        // Joining the lines makes the comparison independent of whether the hint follows on the
        // same line or wraps to the next.
        std::string text;
        for (const std::string& line :
             section(renderText(snapshot, laptopMachine(), settings), "Sensors")) {
            text += (text.empty() ? "" : " · ") + line.substr(labelColumns + 2);
        }
        EXPECT_EQ(text, row.text);
    }
}

TEST(TextViewTests, SaysSoWhenTheDirectSourceFindsNoSensorsAtAll) {
    struct Row {
        const char* name;
        std::optional<Temperatures> temperatures;
        std::optional<Fans> fans;
        const char* text;
    };
    // Missing readings and empty lists must read the same, and a single reading of either kind is
    // enough to show that the source works.
    const std::vector<Row> rows{
        {"neither", std::nullopt, std::nullopt, "no sensors found: no SMC or hwmon chip"},
        {"both empty", Temperatures(std::vector<TemperatureReading>{}),
         Fans(std::vector<FanReading>{}), "no sensors found: no SMC or hwmon chip"},
        {"a fan only", std::nullopt, Fans({{0, 1500, std::nullopt, std::nullopt}}),
         "read directly from the SMC"},
        {"a temperature only", Temperatures({{"TC0P", SensorGroup::cpu, 50}}), std::nullopt,
         "read directly from the SMC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SystemSnapshot snapshot = laptopSnapshot();
        snapshot.sensors = SensorAvailability::direct();
        snapshot.temperatures = row.temperatures;
        snapshot.fans = row.fans;
        const auto lines = section(renderText(snapshot, laptopMachine(), {}), "Sensors");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(labelColumns + 2), row.text);
    }
}

// Text that comes from outside (a feed's version and keys, a volume's label, the machine's own
// names) cannot reach the terminal as control: an escape sequence that would retitle the window,
// clear the screen and forge a line shows as harmless pictures on its own line.
TEST(TextViewTests, DrawsTextFromOutsideAsPrintableCharactersOnly) {
    // The first sequence sets a window title and ends at the BEL byte, \x1b[2J clears the screen,
    // and the carriage return and newline would put FAKE at the start of a line, where a label
    // belongs.
    const std::string attack = "\x1b]0;owned\x07\x1b[2J\r\nFAKE";
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.sensors = SensorAvailability::helper("1.0" + attack);
    // One reading carries the text in its key and the other in its chip and label, because the key
    // is drawn only when there is no label.
    snapshot.temperatures = Temperatures({{"TC0P" + attack, SensorGroup::cpu, 50},
                                          {"TC00", SensorGroup::cpu, 51, "hw" + attack,
                                           "Core" + attack}});
    snapshot.fans = Fans({{0, 2000, std::nullopt, std::nullopt, "smc" + attack, "Left" + attack}});
    // A label's decoded escapes: C1 CSI (as UTF-8 and as a lone byte), a stray continuation
    // byte, a cut sequence and a right-to-left override.
    snapshot.volumes = {{"Data\u009B2J\x9b\x80\xE2\x82 \u202Etxt" + attack, "/media/data",
                         1'000'000'000, 500'000'000}};
    // Covers what the shared text does not: a colour change, the DEL character, which lies outside
    // the range below 0x20, and a cursor move to the top of the screen.
    const SystemInfo machine{"chip\x1b[31m", "model\x7f", "OS\x1b[H", 4};
    TextViewSettings settings;
    // Needed for the sensors' chips, keys and labels to be drawn; the short view shows groups and
    // would leave them untested.
    settings.listEverything = true;
    const std::string frame = renderText(snapshot, machine, settings);
    // Every line is one of the view's own: nothing starts a line of its own making.
    const std::vector<std::string> labels{
        "Machine", "System", "Uptime",   "CPU",     "Memory",       "Swap", "Disk",   "Disk I/O",
        "Network", "Load",   "Pressure", "Battery", "Temperatures", "Fans", "Sensors"};
    // Collects the labels in the order drawn. Comparing the complete list catches a forged line as
    // well as one that was lost or moved.
    std::vector<std::string> seen;
    for (const std::string& line : linesOf(frame)) {
        if (!labelOf(line).empty()) {
            seen.push_back(labelOf(line));
        }
        EXPECT_TRUE(line.starts_with(labelOf(line))) << line;
    }
    EXPECT_EQ(seen, labels) << frame;
    for (std::size_t at = 0; at < frame.size(); ++at) {
        const auto byte = static_cast<unsigned char>(frame[at]);
        // Bytes from 0x80 up are allowed here as parts of UTF-8 characters, such as the view's own
        // dots and bars. The check after this one handles the controls that hide among them.
        ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << at << ": " << frame;
        // In UTF-8 the C1 controls U+0080 to U+009F are the byte 0xC2 followed by 0x80 to 0x9F,
        // and some terminals obey them like escape sequences. The bound on `at` keeps the look
        // ahead inside the frame.
        if (byte == 0xC2 && at + 1 < frame.size()) {
            const auto next = static_cast<unsigned char>(frame[at + 1]);
            EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << "a C1 control at " << at;
        }
    }
    // This character is printable by its bytes, so the loop above lets it through, but it would
    // make a terminal show the text after it reversed.
    EXPECT_EQ(frame.find("\u202E"), std::string::npos);
    EXPECT_NE(frame.find("helper 1.0␛]0;owned␇␛[2J␍␊FAKE"), std::string::npos) << frame;
    EXPECT_NE(frame.find("TC0P␛]0;"), std::string::npos) << frame;
    EXPECT_NE(frame.find("hw␛]0;"), std::string::npos) << frame;
    EXPECT_NE(frame.find("Core␛]0;"), std::string::npos) << frame;
    EXPECT_NE(frame.find("Left␛]0;"), std::string::npos) << frame;
    // Five marks for five faults: the encoded C1 control, the lone byte 0x9B, the stray 0x80, the
    // cut sequence E2 82, which gives one mark for its two bytes, and the override. The text
    // looked for is 18 columns long and so ends before the name is cut at 24.
    EXPECT_NE(frame.find("Data�2J��� �txt␛]0"), std::string::npos) << frame;
    EXPECT_NE(frame.find("model␡ · chip␛[31m"), std::string::npos) << frame;
    EXPECT_NE(frame.find("OS␛[H"), std::string::npos) << frame;
    // Each picture or mark that replaces a control takes a column, so the widths must be worked
    // out after the replacement.
    for (const std::string& line : linesOf(frame)) {
        EXPECT_LE(displayWidth(line), 80u) << line;
    }
}

TEST(TextViewTests, ShowsTheCommandToStartTheHelperWholeHoweverLongItsPath) {
    TextViewSettings settings;
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.sensors = SensorAvailability::helperMissing();
    // The command is 18 characters longer than the given length, so it runs from 28 to 218
    // characters: from one that fits either width on a line of its own to one that fits neither.
    for (const std::size_t length : {10, 45, 46, 60, 200}) {
        for (const std::size_t width : {60, 80}) {
            SCOPED_TRACE(std::to_string(length) + " characters at " + std::to_string(width));
            settings.width = width;
            settings.helperCommand = "/" + std::string(length, 'd') + "/OrrelinSensors &";
            const auto lines = section(renderText(snapshot, laptopMachine(), settings), "Sensors");
            ASSERT_FALSE(lines.empty());
            // The command must be unbroken and at the very end of the section, as a wrapped or
            // shortened one could not be pasted into a shell.
            EXPECT_TRUE(lines.back().ends_with(" start it: " + settings.helperCommand))
                << lines.back();
            // The lines before the command have no such exemption. Writing index + 1 < size()
            // rather than subtracting from the unsigned size leaves the loop empty when the hint
            // shares a single line.
            for (std::size_t index = 0; index + 1 < lines.size(); ++index) {
                EXPECT_LE(displayWidth(lines[index]), width) << lines[index];
            }
        }
    }
}

TEST(TextViewTests, TerminalTextHelpersCountColumnsNotBytes) {
    // The same text is far longer in bytes, since the degree sign takes two, and each bar, the
    // dash and the ellipsis three.
    EXPECT_EQ(displayWidth("45°C · ▁█ – …"), 13u);
    // Colour sequences count as nothing, leaving the cross, the blank and the x.
    EXPECT_EQ(displayWidth("\x1b[1;31m×\x1b[0m x"), 3u);
    // The ellipsis is part of the width allowed, so 5 columns keep four characters. A text that
    // fits exactly, as in the next line, is returned whole.
    EXPECT_EQ(truncateToWidth("Backup°°°°", 5), "Back…");
    EXPECT_EQ(truncateToWidth("°°°", 3), "°°°");
    EXPECT_EQ(padToWidth("°C", 4), "°C  ");
    // A frame drawn over a longer one leaves nothing of it: each line and the rest of the
    // screen are cleared.
    EXPECT_EQ(inPlace("ab\ncd\n"), "\x1b[Hab\x1b[K\ncd\x1b[K\n\x1b[J");
    // Valid UTF-8 and printable text pass as they are; controls and broken bytes do not.
    EXPECT_EQ(printable("Données · 45°C ✓"), "Données · 45°C ✓");
    // A control character becomes the one-column picture of itself, so a tab cannot shift the
    // columns after it.
    EXPECT_EQ(printable("a\tb\x01\x1b"), "a␉b␁␛");
    // An overlong form, a surrogate and a code point above U+10FFFF. None of them begins a valid
    // character, so every byte gets its own mark, 2 + 3 before the bar and 4 after it, unlike the
    // cut sequence in the test above, which gets one mark for two bytes.
    EXPECT_EQ(printable("\xC0\xAF\xED\xA0\x80|\xF4\x90\x80\x80"), "�����|����");
    // Without a UTF-8 locale, one ASCII character for each column.
    const std::string frame = "CPU          × \u200735% · ▁▂▃▄▅▆▇█ – 45°C Caf\u00e9…\n";
    const std::string plain = asciiOnly(frame);
    // The eight bar heights keep eight different characters, so the load can still be read. The
    // figure space and the degree sign become blanks, the ellipsis a tilde, and a letter without a
    // substitute a question mark.
    EXPECT_EQ(plain, "CPU          X  35% | _.:-=+*# - 45 C Caf?~\n");
    // One character for one column keeps the layout, so a frame can be converted after it has been
    // laid out.
    EXPECT_EQ(displayWidth(plain), displayWidth(frame));
    // Colour sequences are ASCII already and must pass unchanged, or a coloured frame would lose
    // its colours here.
    EXPECT_EQ(asciiOnly("\x1b[1;31mX\x1b[0m"), "\x1b[1;31mX\x1b[0m");
}

}  // namespace
}  // namespace orrelin::monitor
