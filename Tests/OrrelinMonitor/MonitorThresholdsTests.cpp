// The thresholds file: the rules it replaces, and each kind of file that is refused with one
// line naming the file and the figure.
#include "OrrelinMonitor/MonitorThresholds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::monitor {
namespace {

using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

// Feeds rule documents to the parser as text, and to the loader as paths, and looks at which of
// two results comes back: a set of rules or an error with a message. Accepted documents are
// compared with the built-in rules, since a figure the document leaves out must keep its default.
// Refused ones are judged by their message, in some tests by fragments and in others by the whole
// text. Each test asserts which alternative it holds before std::get, which would throw on the
// wrong one.
TEST(MonitorThresholdsTests, FigureNamesReadBackAndUnknownNamesDoNot) {
    for (const Figure figure : allFigures) {
        SCOPED_TRACE(std::string(figureName(figure)));
        EXPECT_EQ(figureFromName(figureName(figure)), figure);
    }
    // Near misses of real names: wrong case, a trailing space, a part of a name, and an underscore
    // where cpu-temperature has a hyphen. The match is exact, with no trimming or folding.
    for (const char* name : {"", "CPU", "cpu ", "temperature", "cpu_temperature"}) {
        EXPECT_EQ(figureFromName(name), std::nullopt) << name;
    }
}

TEST(MonitorThresholdsTests, AFileReplacesTheRulesItNamesAndKeepsTheOthers) {
    // The members stand in a different order in the two rules, and one limit has a fraction, so
    // neither the order nor whole numbers may be assumed by the parser.
    const auto parsed = parseThresholds(
        R"({"cpu": {"critical": 90, "enabled": true, "warning": 70},
            "battery": {"enabled": false, "warning": 30.5, "critical": 15}})",
        "limits.json");
    ASSERT_TRUE(std::holds_alternative<Thresholds>(parsed));
    const Thresholds& thresholds = std::get<Thresholds>(parsed);
    const Thresholds defaults;
    for (const Figure figure : allFigures) {
        SCOPED_TRACE(std::string(figureName(figure)));
        if (figure == Figure::cpu) {
            EXPECT_EQ(thresholds.rule(figure), (ThresholdRule{true, 70, 90}));
        } else if (figure == Figure::battery) {
            // A disabled rule still keeps the limits it was given, so switching it off does not
            // put the defaults back.
            EXPECT_EQ(thresholds.rule(figure), (ThresholdRule{false, 30.5, 15}));
        } else {
            EXPECT_EQ(thresholds.rule(figure), defaults.rule(figure));
        }
    }
    // Percent figures grade fractions against limits in percent; the battery warns when low.
    EXPECT_EQ(thresholds.gradeFraction(Figure::cpu, 0.70), AlertLevel::warning);
    // The battery grades downwards: 15 percent left is already a warning but not yet critical
    // under the defaults, and 50 percent is no alert.
    EXPECT_EQ(defaults.gradeFraction(Figure::battery, 0.15), AlertLevel::warning);
    EXPECT_EQ(defaults.gradeFraction(Figure::battery, 0.50), AlertLevel::none);
    // grade takes the value in the figure's own unit, here 96 degrees, where gradeFraction takes 0
    // to 1.
    EXPECT_EQ(defaults.grade(Figure::cpuTemperature, 96), AlertLevel::critical);
    // An object that names no figure is a valid file and changes nothing, unlike a file with no
    // text at all, which the next test expects to be refused.
    EXPECT_EQ(std::get<Thresholds>(parseThresholds("{}", "empty.json")), defaults);
}

TEST(MonitorThresholdsTests, RefusesABadDocumentWithOneLineNamingTheFileAndTheFigure) {
    struct Row {
        const char* name;
        const char* document;
        std::vector<std::string> mentions;  // besides the file name
    };
    // Each row breaks one thing and lists fragments the message must hold, so the rest of the
    // wording may change. The unknown figure row also wants a real name in the message, as a hint
    // to the user. The last row shows that a good rule before a bad one does not save the file.
    const std::vector<Row> rows{
        {"not JSON", R"({"cpu": {"enabled": true,)", {"not valid JSON"}},
        {"empty", "", {"not valid JSON"}},
        {"an array",
         R"([{"enabled": true, "warning": 1, "critical": 2}])",
         {"JSON object", "array"}},
        {"a number", "80", {"JSON object", "number"}},
        {"an unknown figure",
         R"({"gpu": {"enabled": true, "warning": 1, "critical": 2}})",
         {"unknown figure \"gpu\"", "gpu-temperature"}},
        {"a string where a number belongs",
         R"({"memory": {"enabled": true, "warning": "80", "critical": 95}})",
         {"figure \"memory\"", "warning", "number"}},
        {"a number where a boolean belongs",
         R"({"swap": {"enabled": 1, "warning": 80, "critical": 95}})",
         {"figure \"swap\"", "enabled", "boolean"}},
        {"a null limit",
         R"({"disk": {"enabled": true, "warning": 80, "critical": null}})",
         {"figure \"disk\"", "critical"}},
        {"a missing member",
         R"({"cpu-temperature": {"enabled": true, "warning": 80}})",
         {"figure \"cpu-temperature\"", "critical"}},
        {"a rule that is no object", R"({"battery": 20})", {"figure \"battery\"", "object"}},
        {"a bad rule after a good one",
         R"({"cpu": {"enabled": true, "warning": 1, "critical": 2}, "swap": {}})",
         {"figure \"swap\"", "enabled"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The text is passed in directly, so the path serves as the name that the message has to
        // quote.
        const auto parsed = parseThresholds(row.document, "/etc/orrelin/limits.json");
        ASSERT_TRUE(std::holds_alternative<ThresholdsError>(parsed));
        const std::string& message = std::get<ThresholdsError>(parsed).message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_NE(message.find("\"/etc/orrelin/limits.json\""), std::string::npos) << message;
        for (const std::string& mention : row.mentions) {
            EXPECT_NE(message.find(mention), std::string::npos) << message << " / " << mention;
        }
    }
}

// As strict as the feed's reader: what a lax reader would take silently, and with a meaning
// other than the writer's (the last of two limits, a rule without its misspelt limit, a file
// cut or joined to another after a NUL).
TEST(MonitorThresholdsTests, RefusesWhatALaxReaderWouldReadAsSomethingElse) {
    struct Row {
        const char* name;
        // A std::string and not a character pointer, because some rows hold a NUL, at which a
        // pointer's text would end.
        std::string document;
        std::string message;  // after the file's name
    };
    // This rule is 48 characters long. With the 8 characters of the opening before it and the
    // closing brace after it, the document fills offsets 0 to 56, which puts the appended NUL at
    // the 57 expected below. Changing this text moves that offset.
    const std::string rule = R"({"enabled": true, "warning": 70, "critical": 90})";
    const std::vector<Row> rows{
        {"a NUL and garbage after the object",
         "{}" + std::string(1, '\0') + "garbage",
         " is not valid JSON: a NUL byte at offset 2"},
        {"a NUL alone after the object", R"({"cpu": )" + rule + "}" + std::string(1, '\0'),
         " is not valid JSON: a NUL byte at offset 57"},
        {"a misspelt member",
         R"({"cpu": {"enabled": true, "warning": 70, "critical": 90, "critcal": 95}})",
         ": figure \"cpu\": unknown member \"critcal\" (known: enabled, warning, critical)"},
        {"a comment as a member",
         R"({"swap": {"enabled": true, "warning": 50, "critical": 80, "note": "mine"}})",
         ": figure \"swap\": unknown member \"note\" (known: enabled, warning, critical)"},
        {"a figure given twice", R"({"cpu": )" + rule + R"(, "cpu": )" + rule + "}",
         ": figure \"cpu\" is given twice"},
        {"a limit given twice",
         R"({"disk": {"enabled": true, "warning": 70, "critical": 90, "warning": 80}})",
         ": figure \"disk\": member \"warning\" is given twice"},
        {"a limit given twice in the second figure",
         R"({"cpu": )" + rule +
             R"(, "memory": {"enabled": true, "enabled": false, "warning": 1, "critical": 2}})",
         ": figure \"memory\": member \"enabled\" is given twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = parseThresholds(row.document, "limits.json");
        ASSERT_TRUE(std::holds_alternative<ThresholdsError>(parsed));
        // The whole message is compared here, so any change of wording in the parser has to be
        // made in these rows too.
        EXPECT_EQ(std::get<ThresholdsError>(parsed).message,
                  "thresholds file \"limits.json\"" + row.message);
    }
    // Text after the object is refused by the JSON reader itself.
    const auto trailing = parseThresholds(R"({"cpu": )" + rule + "} x", "limits.json");
    ASSERT_TRUE(std::holds_alternative<ThresholdsError>(trailing));
    EXPECT_NE(std::get<ThresholdsError>(trailing).message.find("not valid JSON"),
              std::string::npos);
}

// A name from the document is quoted back cut to 40 characters, never inside a character, and
// the reader's own reason (which quotes the token it stopped at) to 160: one short line whatever
// the file holds.
TEST(MonitorThresholdsTests, CutsWhatItQuotesFromTheDocument) {
    const std::string huge(100'000, 'x');
    std::string accented;
    for (int count = 0; count < 100; ++count) {
        // Each of these letters takes two bytes in UTF-8, so the cut after 40 characters falls at
        // byte 80, which is what the expected text below takes. Counting bytes instead would keep
        // 20 letters.
        accented += "é";
    }
    struct Row {
        const char* name;
        std::string document;
        std::string quoted;  // expected somewhere in the message; empty for none
    };
    // In the row with the repeated name, the name is also unknown and its value is no object, yet
    // the repeat is what gets reported: it is found before the names and rules are looked at. The
    // last two rows leave the quoted text empty, as the reason there comes from the JSON reader
    // and just its length is checked.
    const std::vector<Row> rows{
        {"an unknown figure", R"({")" + huge + R"(": {}})",
         "unknown figure \"" + std::string(40, 'x') + "…\""},
        {"an unknown member", R"({"cpu": {")" + huge + R"(": 1}})",
         "unknown member \"" + std::string(40, 'x') + "…\""},
        {"a figure of two-byte characters", R"({")" + accented + R"(": {}})",
         "unknown figure \"" + accented.substr(0, 80) + "…\""},
        {"a figure given twice", R"({")" + huge + R"(": 1, ")" + huge + R"(": 1})",
         "figure \"" + std::string(40, 'x') + "…\" is given twice"},
        {"a literal that never ends", "{\"cpu\": t" + huge, ""},
        {"a string that never ends", "{\"" + huge, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = parseThresholds(row.document, "limits.json");
        ASSERT_TRUE(std::holds_alternative<ThresholdsError>(parsed));
        const std::string& message = std::get<ThresholdsError>(parsed).message;
        // The size is in bytes and covers the whole message, file name included. The failure
        // output is cut as well, so that a broken limit does not print 100,000 characters.
        EXPECT_LT(message.size(), 400U) << message.substr(0, 400);
        EXPECT_EQ(message.find('\n'), std::string::npos);
        if (!row.quoted.empty()) {
            EXPECT_NE(message.find(row.quoted), std::string::npos) << message;
        }
    }
}

TEST(MonitorThresholdsTests, RefusesRulesThatCouldNeverGradeAsMeant) {
    struct Row {
        const char* name;
        const char* document;
        std::vector<std::string> mentions;  // besides the file and the figure
    };
    // Which order of limits is right depends on the figure: the battery wants warning above
    // critical, the others the reverse. Limits such as 0.7 and 0.9 lie inside 0 to 100, so the
    // range check alone would take them; they are refused as ratios, with the percent values to
    // write instead. A disabled rule goes through the same checks, so it cannot turn bad on the
    // day it is enabled.
    const std::vector<Row> rows{
        {"warning above critical",
         R"({"cpu": {"enabled": true, "warning": 95, "critical": 80}})",
         {"warning 95 is above critical 80"}},
        {"warning below critical where low is bad",
         R"({"battery": {"enabled": true, "warning": 10, "critical": 20}})",
         {"warning 10 is below critical 20", "low values are bad"}},
        {"ratios where percent belong",
         R"({"memory": {"enabled": true, "warning": 0.7, "critical": 0.9}})",
         {"0.7", "0.9", "ratios", "percent", "write 70 and 90"}},
        {"a ratio for the battery",
         R"({"battery": {"enabled": true, "warning": 0.2, "critical": 0.1}})",
         {"ratios", "write 20 and 10"}},
        {"above 100 percent",
         R"({"disk": {"enabled": true, "warning": 90, "critical": 150}})",
         {"critical 150 is outside 0 to 100", "percent"}},
        {"below 0 percent",
         R"({"swap": {"enabled": true, "warning": -5, "critical": 80}})",
         {"warning -5 is outside 0 to 100"}},
        {"a temperature no sensor reports",
         R"({"cpu-temperature": {"enabled": true, "warning": 85, "critical": 300}})",
         {"critical 300 is outside 1 to 125", "degrees Celsius"}},
        {"a temperature below the sensors' window",
         R"({"gpu-temperature": {"enabled": true, "warning": 0, "critical": 90}})",
         {"warning 0 is outside 1 to 125"}},
        {"a disabled rule is still read",
         R"({"cpu": {"enabled": false, "warning": 95, "critical": 80}})",
         {"warning 95 is above critical 80"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = parseThresholds(row.document, "limits.json");
        ASSERT_TRUE(std::holds_alternative<ThresholdsError>(parsed));
        const std::string& message = std::get<ThresholdsError>(parsed).message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // The file and the start of the figure part are checked here for every row, which is why
        // the rows mention neither.
        EXPECT_TRUE(message.starts_with("thresholds file \"limits.json\": figure \"")) << message;
        for (const std::string& mention : row.mentions) {
            EXPECT_NE(message.find(mention), std::string::npos) << message << " / " << mention;
        }
    }

    // The edges of what is taken.
    const std::vector<std::pair<const char*, const char*>> taken{
        {"equal limits: no warning level",
         R"({"cpu": {"enabled": true, "warning": 90, "critical": 90}})"},
        {"the whole percent range",
         R"({"disk": {"enabled": true, "warning": 0, "critical": 100}})"},
        {"low is bad, in order",
         R"({"battery": {"enabled": true, "warning": 20, "critical": 10}})"},
        {"an empty battery only", R"({"battery": {"enabled": true, "warning": 1, "critical": 0}})"},
        {"disabled at zero", R"({"swap": {"enabled": false, "warning": 0, "critical": 0}})"},
        {"the temperature window",
         R"({"cpu-temperature": {"enabled": true, "warning": 1, "critical": 125}})"},
    };
    // The battery row with 1 and 0 and the disabled row with two zeros show that small limits are
    // not refused as ratios for their size alone, though 0.2 and 0.1 are.
    for (const auto& [name, document] : taken) {
        SCOPED_TRACE(name);
        const auto parsed = parseThresholds(document, "limits.json");
        // GoogleTest evaluates the streamed part just when the check fails. On success std::get
        // would throw here, as the variant then holds no error.
        EXPECT_TRUE(std::holds_alternative<Thresholds>(parsed))
            << std::get<ThresholdsError>(parsed).message;
    }
    // The built-in rules pass their own checks.
    const Thresholds defaults;
    for (const Figure figure : allFigures) {
        SCOPED_TRACE(std::string(figureName(figure)));
        const ThresholdRule& rule = defaults.rule(figure);
        // std::to_string writes six decimals, so 70 becomes 70.000000, still a JSON number. The
        // rule is written as enabled whatever the default says, since the limits are what is
        // tested.
        const std::string document =
            "{\"" + std::string(figureName(figure)) +
            "\": {\"enabled\": true, \"warning\": " + std::to_string(rule.warning) +
            ", \"critical\": " + std::to_string(rule.critical) + "}}";
        EXPECT_TRUE(std::holds_alternative<Thresholds>(parseThresholds(document, "defaults")));
    }
}

TEST(MonitorThresholdsTests, RefusesAFileThatCannotBeRead) {
    TemporaryDirectory directory;
    const auto locked = directory.path() / "locked.json";
    writeFile(locked, "{}");
    // The mode is taken away after the text is written, because without it an ordinary user could
    // not open the file for writing either.
    chmod(locked.c_str(), 0);
    struct Row {
        std::filesystem::path path;
        const char* reason;
    };
    std::vector<Row> rows{
        {directory.path() / "missing.json", "No such file or directory"},
        {directory.path(), "Is a directory"},
    };
    if (geteuid() != 0) {  // root reads any file whatever its mode
        rows.push_back({locked, "Permission denied"});
    }
    // No rules file: read nothing of them beyond the limit, wait for nothing, and never throw.
    const auto fifo = directory.path() / "rules.fifo";
    // Nobody ever opens the other end of this pipe, so a plain blocking open for reading would
    // hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto large = directory.path() / "large.json";
    // Two characters and the limit less one make a file one byte too large. Its content is valid
    // JSON, so the size is the sole reason to refuse it.
    writeFile(large, "{}" + std::string(maximumThresholdsFileSize - 1, ' '));
    rows.push_back({"/dev/zero", "not a regular file"});
    rows.push_back({"/dev/urandom", "not a regular file"});
    rows.push_back({fifo, "not a regular file"});
    // Linux shows this as a regular file, so it passes the check on the file type and fails at the
    // first read, since nothing is mapped at address 0. It covers an error that comes after a
    // successful open.
    rows.push_back({"/proc/self/mem", "Input/output error"});
    rows.push_back({large, "larger than 1 MiB"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.string());
        const auto loaded = loadThresholds(row.path);
        ASSERT_TRUE(std::holds_alternative<ThresholdsError>(loaded));
        const std::string& message = std::get<ThresholdsError>(loaded).message;
        EXPECT_NE(message.find(row.path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    }

    const auto good = directory.path() / "good.json";
    // The JSON text is 58 characters long, so the padding brings the file to exactly the largest
    // size allowed. The assertion below catches a changed text whose length no longer matches.
    writeFile(good, R"({"disk": {"enabled": true, "warning": 50, "critical": 60}})" +
                        std::string(maximumThresholdsFileSize - 58, ' '));
    ASSERT_EQ(std::filesystem::file_size(good), maximumThresholdsFileSize) << "at the limit";
    const auto loaded = loadThresholds(good);
    ASSERT_TRUE(std::holds_alternative<Thresholds>(loaded))
        << std::get<ThresholdsError>(loaded).message;
    EXPECT_EQ(std::get<Thresholds>(loaded).rule(Figure::disk), (ThresholdRule{true, 50, 60}));
}

}  // namespace
}  // namespace orrelin::monitor
