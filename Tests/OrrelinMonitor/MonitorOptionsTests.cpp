// The command line: what each accepted form asks for, and the one-line error of each mistake.
#include "OrrelinMonitor/MonitorOptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace orrelin::monitor {
namespace {

using Seconds = MonitorOptions::Seconds;

// The list is taken by value, so putting the program's name in front changes only this copy and a
// table row can still be printed or parsed again. The name stands where argv[0] would: {"--watch",
// "3"} is parsed as {"orrelin", "--watch", "3"}, and the empty row as {"orrelin"} alone, which
// must not be refused as a stray argument.
CommandLine parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "orrelin");
    return parseCommandLine(arguments);
}

// Each row pairs a command line with the complete options it must produce, not just the fields it
// sets, so an option that also disturbs another compared field fails its row.
TEST(MonitorOptionsTests, ReadsWhatEachAcceptedCommandLineAsksFor) {
    struct Row {
        std::vector<std::string> arguments;
        MonitorOptions expected;
    };
    // Applies a row's change to default-constructed options, so a row names only what differs from
    // the defaults. It is generic because each row passes a lambda of its own type.
    const auto with = [](auto change) {
        MonitorOptions options;
        change(options);
        return options;
    };
    // The rows with MonitorOptions{} pin the defaults: no arguments, and --source=auto spelled
    // out, must give equal options. The fractional periods use 0.5, which binary floating point
    // holds exactly, so comparing with == needs no tolerance.
    const std::vector<Row> rows{
        {{}, MonitorOptions{}},
        {{"--watch"}, with([](auto& o) { o.watch = Seconds(2); })},
        {{"--watch", "0.5"}, with([](auto& o) { o.watch = Seconds(0.5); })},
        {{"--watch=3", "--count", "4"}, with([](auto& o) {
             // Covers a value joined with "=" and one given as the next argument in the same
             // command line; both spellings must be read.
             o.watch = Seconds(3);
             o.count = 4;
         })},
        // A bare --watch followed by another option keeps its default.
        {{"--watch", "--json"}, with([](auto& o) {
             o.watch = Seconds(2);
             o.json = true;
         })},
        {{"--prometheus", "/var/lib/node/orrelin.prom", "--watch", "15"}, with([](auto& o) {
             o.prometheusFile = "/var/lib/node/orrelin.prom";
             o.watch = Seconds(15);
         })},
        {{"--source", "feed"}, with([](auto& o) { o.source = SourceChoice::feed; })},
        {{"--source", "direct"}, with([](auto& o) { o.source = SourceChoice::direct; })},
        {{"--source=auto"}, MonitorOptions{}},
        {{"--volume-interval", "0"}, with([](auto& o) { o.volumeInterval = Seconds(0); })},
        {{"--volume-interval", "300"}, with([](auto& o) { o.volumeInterval = Seconds(300); })},
        {{"--processes", "0"}, with([](auto& o) { o.processes = 0; })},
        {{"--processes", "1000"}, with([](auto& o) { o.processes = 1000; })},
        // Plain decimals, a point on either side of the digits included.
        {{"--watch", ".5"}, with([](auto& o) { o.watch = Seconds(0.5); })},
        {{"--watch", "10."}, with([](auto& o) { o.watch = Seconds(10); })},
        {{"--watch", "0010"}, with([](auto& o) { o.watch = Seconds(10); })},
        // A flag's name as a later option's value is still the flag, not a value for it.
        {{"--json", "--all"}, with([](auto& o) {
             o.json = true;
             o.listEverything = true;
         })},
        {{"--thresholds", "limits.json", "--all"}, with([](auto& o) {
             o.thresholdsFile = "limits.json";
             o.listEverything = true;
         })},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const auto& argument : row.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const CommandLine parsed = parse(row.arguments);
        // ASSERT rather than EXPECT, because std::get<MonitorOptions> below would throw on another
        // alternative. The streamed std::get<UsageError> is evaluated only when the assertion
        // fails, so it does no harm on a successful parse. A failure ends the whole test, leaving
        // later rows unchecked.
        ASSERT_TRUE(std::holds_alternative<MonitorOptions>(parsed))
            << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<MonitorOptions>(parsed), row.expected);
    }
}

// Looks only for a telling fragment in each message, so rewording a refusal need not touch this
// table as long as the fragment stays. The exact wording is held by
// SaysEachRefusalInItsOwnPlainWords.
TEST(MonitorOptionsTests, RefusesEachMistakeWithOneLine) {
    struct Row {
        std::vector<std::string> arguments;
        // Usually the rejected value or the option at fault. For --count without --watch it is the
        // option that is absent, and for --watch 0 it is the range, since a bare "0" would be
        // found inside "86400" anyway.
        const char* mentions;
    };
    // "inf" and "nan" have rows of their own because the C library's number parsing accepts both,
    // and NaN compares false with either bound, so a plain "below the minimum or above the
    // maximum" test would let it through.
    const std::vector<Row> rows{
        {{"--bogus"}, "--bogus"},
        {{"extra"}, "extra"},
        {{"--watch", "soon"}, "soon"},
        {{"--watch", "0"}, "from 0.1 to 86400"},
        {{"--watch", "-1"}, "-1"},
        {{"--watch", "inf"}, "inf"},
        {{"--watch", "nan"}, "nan"},
        {{"--watch", "2", "3"}, "3"},
        {{"--count", "3"}, "--watch"},
        {{"--watch", "--count", "0"}, "--count"},
        {{"--watch", "--count"}, "--count"},
        {{"--watch", "--count", "many"}, "many"},
        {{"--source", "helper"}, "helper"},
        {{"--source"}, "--source"},
        {{"--volume-interval", "-5"}, "-5"},
        {{"--prometheus"}, "--prometheus"},
        {{"--prometheus", ""}, "--prometheus"},
        {{"--thresholds"}, "--thresholds"},
        {{"--json=maybe"}, "maybe"},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const auto& argument : row.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const CommandLine parsed = parse(row.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        const std::string& message = std::get<UsageError>(parsed).message;
        // A newline at the end of the message fails this as well, not only one in the middle.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_NE(message.find(row.mentions), std::string::npos) << message;
    }
}

// The refusals in our own words: the exact line, whatever the parsing library would have said
// (its validator names, "Could not convert", a huge value written out in all its digits).
TEST(MonitorOptionsTests, SaysEachRefusalInItsOwnPlainWords) {
    struct Row {
        std::vector<std::string> arguments;
        const char* message;
    };
    // One option can have several refusals, chosen by what is wrong. For --count, "0" and "-3" are
    // whole but too small, "1e3" is not written as a whole number, and the long run of nines, more
    // than 64 bits can hold, must be reported as over the limit rather than as not a number. A
    // quoted value is cut with an ellipsis when long, and its escape byte is shown as "?", so the
    // message does not pass a terminal sequence on. With a missing or empty value the "not '...'"
    // part is left out.
    const std::vector<Row> rows{
        {{"--source", "foo"}, "--source must be feed, direct or auto, not 'foo'"},
        {{"--source"}, "--source must be feed, direct or auto"},
        {{"--watch", "--count", "0"}, "--count must be 1 or more, not '0'"},
        {{"--watch", "--count", "-3"}, "--count must be 1 or more, not '-3'"},
        {{"--watch", "--count", "1e3"},
         "--count must be a whole number of frames, 1 or more, not '1e3'"},
        {{"--watch", "--count", "99999999999999999999999"},
         "--count must be at most 1000000000 (leave it out to run until interrupted)"},
        {{"--watch", "--count"}, "--count needs a number of frames"},
        {{"--count", "3"}, "--count needs --watch"},
        {{"--watch", "-1"}, "--watch must be a number of seconds from 0.1 to 86400, not '-1'"},
        {{"--watch", "nan"}, "--watch must be a number of seconds from 0.1 to 86400, not 'nan'"},
        {{"--watch", "1e308"},
         "--watch must be a number of seconds from 0.1 to 86400, not '1e308'"},
        {{"--watch", "0.05"}, "--watch must be a number of seconds from 0.1 to 86400, not '0.05'"},
        {{"--volume-interval", "-5"},
         "--volume-interval must be a number of seconds from 0 to 86400, not '-5'"},
        {{"--volume-interval"}, "--volume-interval needs a number of seconds"},
        {{"--processes"}, "--processes needs a number of processes"},
        {{"--processes", "1001"}, "--processes must be a whole number from 0 to 1000, not '1001'"},
        {{"--processes", "-1"}, "--processes must be a whole number from 0 to 1000, not '-1'"},
        {{"--processes", "ten"}, "--processes must be a whole number from 0 to 1000, not 'ten'"},
        {{"--watch", std::string(40, '9')},
         "--watch must be a number of seconds from 0.1 to 86400, not '999999999999999999999999…'"},
        {{"--watch", "\x1b[2J"},
         "--watch must be a number of seconds from 0.1 to 86400, not '?[2J'"},
        {{"--prometheus"}, "--prometheus needs a file name"},
        {{"--thresholds"}, "--thresholds needs a file name"},
        {{"--json=maybe"}, "--json takes no value, not 'maybe'"},
        // A flag given a value: "=no" and "=0" would read as turning it off, which CLI11 does.
        {{"--json=no"}, "--json takes no value, not 'no'"},
        {{"--json=0"}, "--json takes no value, not '0'"},
        {{"--json=true"}, "--json takes no value, not 'true'"},
        {{"--json="}, "--json takes no value"},
        {{"--all=0"}, "--all takes no value, not '0'"},
        {{"--watch", "1", "--all=false"}, "--all takes no value, not 'false'"},
        {{"--help=1"}, "--help takes no value, not '1'"},
        {{"--version=no"}, "--version takes no value, not 'no'"},
        // Numbers are plain decimals: no hexadecimal, exponent, sign other than minus, infinity,
        // or white space.
        {{"--watch", "0x10"}, "--watch must be a number of seconds from 0.1 to 86400, not '0x10'"},
        {{"--watch=0x10"}, "--watch must be a number of seconds from 0.1 to 86400, not '0x10'"},
        {{"--watch", "0X1p4"},
         "--watch must be a number of seconds from 0.1 to 86400, not '0X1p4'"},
        {{"--watch", "1e1"}, "--watch must be a number of seconds from 0.1 to 86400, not '1e1'"},
        {{"--watch", "5E-1"}, "--watch must be a number of seconds from 0.1 to 86400, not '5E-1'"},
        {{"--watch", "+2"}, "--watch must be a number of seconds from 0.1 to 86400, not '+2'"},
        {{"--watch", "2 "}, "--watch must be a number of seconds from 0.1 to 86400, not '2 '"},
        {{"--watch", " 2"}, "--watch must be a number of seconds from 0.1 to 86400, not ' 2'"},
        {{"--watch", "infinity"},
         "--watch must be a number of seconds from 0.1 to 86400, not 'infinity'"},
        {{"--watch", "1.2.3"},
         "--watch must be a number of seconds from 0.1 to 86400, not '1.2.3'"},
        {{"--watch", "."}, "--watch must be a number of seconds from 0.1 to 86400, not '.'"},
        {{"--volume-interval", "0x3C"},
         "--volume-interval must be a number of seconds from 0 to 86400, not '0x3C'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--watch", "2", "3"}, "unexpected argument '3'"},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const auto& argument : row.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const CommandLine parsed = parse(row.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        // Compares the whole text, so any change to a refusal's wording, range or quoting has to
        // be made in the table too.
        EXPECT_EQ(std::get<UsageError>(parsed).message, row.message);
    }
}

TEST(MonitorOptionsTests, WrapsItsHelpToEightyColumns) {
    const CommandLine help = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<InformationRequest>(help));
    const std::string& text = std::get<InformationRequest>(help).text;
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // For the last line find returns npos, and the minimum turns that into the text's size, so
        // a line without a final newline is measured too. For "ab\ncd" the ends are 2 and 5 and
        // the starts 0, 3 and 6, where the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        std::size_t columns = 0;
        for (const char byte : line) {
            // Counts characters rather than bytes by skipping UTF-8 continuation bytes, which have
            // the form 10xxxxxx. An ellipsis is E2 80 A6: E2 masks to C0 and counts 1, the other
            // two mask to 80 and count 0. Each character is taken as one column, so wide
            // characters would be undercounted.
            columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
        }
        EXPECT_LE(columns, 80u) << line;
        ++lines;
        start = end + 1;
    }
    // Without a minimum, an empty help text would pass the loop above without a single check.
    EXPECT_GT(lines, 10u);
    // Wrapping keeps every word: the longest description is there whole.
    std::string joined;
    // Folds each run of newlines and spaces into one space, and drops any at the start, so a
    // phrase is found wherever the wrapping broke it: "the\n    SMC" becomes "the SMC". A word
    // split in the middle would gain a space and not match.
    for (const char character : text) {
        if (character == '\n' || character == ' ') {
            if (!joined.empty() && joined.back() != ' ') {
                joined.push_back(' ');
            }
        } else {
            joined.push_back(character);
        }
    }
    EXPECT_NE(joined.find("Sensor data from the helper's feed, the SMC directly, or auto"),
              std::string::npos)
        << text;
}

// Both requests must come back as text to show, not as options to run with or as an error.
TEST(MonitorOptionsTests, AnswersHelpAndVersion) {
    const CommandLine help = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<InformationRequest>(help));
    // These names hold no spaces, so wrapping at spaces cannot split them and the help text can be
    // searched as it is.
    for (const char* option :
         {"--watch", "--count", "--json", "--prometheus", "--source", "--volume-interval",
          "--thresholds", "--all", "--processes", "--version", "cpu-temperature"}) {
        EXPECT_NE(std::get<InformationRequest>(help).text.find(option), std::string::npos)
            << option;
    }
    const CommandLine version = parse({"--version"});
    ASSERT_TRUE(std::holds_alternative<InformationRequest>(version));
    // The whole answer is compared, including the final newline.
    EXPECT_EQ(std::get<InformationRequest>(version).text,
              "orrelin " + std::string(monitorVersion()) + "\n");
    // An empty version would still satisfy the comparison above, as both sides would be "orrelin "
    // and a newline.
    EXPECT_FALSE(monitorVersion().empty());
}

}  // namespace
}  // namespace orrelin::monitor
