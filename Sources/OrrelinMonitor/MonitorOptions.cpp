// The command line, declared once for CLI11 (which also writes --help, wrapped here to 80
// columns); every value is taken as text and judged here, so that each refusal is our own line.
#include "OrrelinMonitor/MonitorOptions.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#ifndef ORRELIN_MONITOR_VERSION
#error "the build names the monitor's version in ORRELIN_MONITOR_VERSION"
#endif

namespace orrelin::monitor {
namespace {

constexpr std::string_view description =
    "orrelin shows this machine's CPU, memory, volumes, network, battery, temperatures and fans: "
    "one snapshot, a redrawn view with --watch, JSON lines with --json, or a Prometheus "
    "textfile with --prometheus.";

constexpr std::string_view footer =
    "Thresholds file: a JSON object from figure (cpu, memory, swap, disk, battery, "
    "cpu-temperature, gpu-temperature, memory-pressure) to rule, e.g.\n"
    "  {\"cpu\": {\"enabled\": true, \"warning\": 70, \"critical\": 90}}\n"
    "Percent figures take percent limits, the temperatures degrees Celsius; the battery warns "
    "at or below its limits. A non-empty NO_COLOR turns colour off.";

constexpr std::size_t helpWidth = 80;
constexpr double longestInterval = 86'400;  // a day: anything longer is surely a slip
constexpr std::int64_t mostFrames = 1'000'000'000;
constexpr std::size_t longestEcho = 24;  // of a refused value, quoted back in the message

// The value as the user typed it, for a message: cut when long, and with anything that is not
// plain printable ASCII shown as '?', so that the one line stays one line on any terminal.
std::string echoed(std::string_view text) {
    std::string result = "'";
    for (std::size_t at = 0; at < text.size() && at < longestEcho; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        result.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
    }
    return result + (text.size() > longestEcho ? "…'" : "'");
}

// Whether `text` is a plain decimal number: an optional minus sign, digits, and at most one
// decimal point with a digit on at least one side of it. strtod alone would also take "0x10"
// (sixteen), "1e3", "inf", "nan" and a leading plus or white space; none of these is how a person
// writes a number of seconds, and "0x10" read as 16 would surprise anyone who meant something
// else by it.
bool isPlainDecimal(std::string_view text) {
    if (text.starts_with('-')) {
        text.remove_prefix(1);
    }
    bool digits = false;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// A finite decimal number and nothing else (see isPlainDecimal). (strtod rather than from_chars,
// which the C++ library of the macOS toolchain lacks for floating point; the C locale is in
// force, so the decimal point is a point.)
std::optional<double> number(std::string_view text) {
    if (!isPlainDecimal(text)) {
        return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Seconds from `lowest` to a day; the message names the range in seconds.
std::variant<double, UsageError> seconds(std::string_view option, std::string_view text,
                                         double lowest) {
    const auto value = number(text);
    if (!value || *value < lowest || *value > longestInterval) {
        std::ostringstream message;
        message << option << " must be a number of seconds from " << lowest << " to "
                << longestInterval << ", not " << echoed(text);
        return UsageError{message.str()};
    }
    return *value;
}

std::variant<std::int64_t, UsageError> frameCount(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range && !text.starts_with('-')) {
        return UsageError{"--count must be at most " + std::to_string(mostFrames) +
                          " (leave it out to run until interrupted)"};
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return UsageError{"--count must be a whole number of frames, 1 or more, not " +
                          echoed(text)};
    }
    if (value < 1) {
        return UsageError{"--count must be 1 or more, not " + echoed(text)};
    }
    if (value > mostFrames) {
        return UsageError{"--count must be at most " + std::to_string(mostFrames) +
                          " (leave it out to run until interrupted)"};
    }
    return value;
}

constexpr std::int64_t mostProcesses = 1000;

std::variant<std::size_t, UsageError> processCount(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > mostProcesses) {
        return UsageError{"--processes must be a whole number from 0 to " +
                          std::to_string(mostProcesses) + ", not " + echoed(text)};
    }
    return static_cast<std::size_t>(value);
}

// One paragraph line cut at spaces into lines of at most `width` columns, every line after the
// first indented to `indent`.
void wrapLine(std::string_view line, std::size_t indent, std::size_t width, std::string& out) {
    std::size_t column = 0;
    const auto columns = [](std::string_view text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    std::size_t at = 0;
    // The leading part up to the indent (the option's name and its padding) stays whole.
    while (at < line.size() && column < indent) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80) {
            ++column;
        }
        out.push_back(line[at++]);
    }
    bool lineHasWord = false;
    while (at < line.size()) {
        const std::size_t wordEnd = std::min(line.find(' ', at), line.size());
        const std::string_view word = line.substr(at, wordEnd - at);
        const std::size_t wordColumns = columns(word);
        if (lineHasWord && column + 1 + wordColumns > width) {
            out.push_back('\n');
            out.append(indent, ' ');
            column = indent;
            lineHasWord = false;
        }
        if (lineHasWord) {
            out.push_back(' ');
            ++column;
        }
        out.append(word);
        column += wordColumns;
        lineHasWord = true;
        at = wordEnd;
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
    }
    out.push_back('\n');
}

// CLI11's help with every line longer than `width` wrapped: an option's description continues
// under its own column, any other line under its own first word.
std::string wrapped(std::string_view help, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    while (start < help.size()) {
        std::size_t end = help.find('\n', start);
        if (end == std::string_view::npos) {
            end = help.size();
        }
        const std::string_view line = help.substr(start, end - start);
        start = end + 1;
        if (line.size() <= width) {
            out.append(line).push_back('\n');
            continue;
        }
        const std::size_t leading = line.find_first_not_of(' ');
        std::size_t indent = leading == std::string_view::npos ? 0 : leading;
        if (line.substr(indent).starts_with("-")) {
            // "  --name VALUE      Description": the description's column.
            const std::size_t gap = line.find("  ", indent);
            if (gap != std::string_view::npos) {
                const std::size_t description = line.find_first_not_of(' ', gap);
                if (description != std::string_view::npos && description < width / 2) {
                    indent = description;
                }
            }
        }
        wrapLine(line, indent, width, out);
    }
    return out;
}

// An option whose value CLI11 takes as text, to be judged here. Bound by address: it stays where
// the declaration made it.
struct TextOption {
    CLI::Option* option = nullptr;
    std::string value;

    [[nodiscard]] bool given() const { return option->count() > 0; }
    // Given without its value ("--count" last, or before another option).
    [[nodiscard]] bool missingValue() const { return given() && value.empty(); }
};

// The command line as declared to CLI11, which also writes --help. Not copied or moved: CLI11
// holds the addresses of the texts.
class Declaration {
public:
    Declaration() : app_{std::string(description), "orrelin"} {
        app_.footer(std::string(footer));
        app_.set_version_flag("--version", "orrelin " + std::string(monitorVersion()),
                              "Print the version and exit");
        // Every value is taken as text and judged below, so that each refusal is a line of our
        // own rather than the parsing library's; unknown words are collected rather than thrown.
        app_.allow_extras();
        declare(watch, "--watch",
                "Redraw every SECONDS (default 2) until interrupted or --count frames",
                "[SECONDS]");
        declare(count, "--count", "With --watch: stop after N frames", "N");
        app_.add_flag("--json", options.json, "Print each snapshot as one JSON object per line");
        declare(prometheus, "--prometheus",
                "Write each snapshot to FILE in the Prometheus text format (replaced atomically)",
                "FILE");
        declare(source, "--source",
                "Sensor data from the helper's feed, the SMC directly, or auto (default: the "
                "helper's feed when a fresh one exists, else direct)",
                "feed|direct|auto");
        declare(volumeInterval, "--volume-interval",
                "List the volumes at most every SECONDS (default 60)", "SECONDS");
        declare(processes, "--processes",
                "List the top N processes by CPU under the figures (default 5 on a terminal, "
                "0 in a pipe); with --json, the top N by CPU and by memory",
                "N");
        declare(thresholds, "--thresholds", "Alert limits from a JSON file (see below)", "FILE");
        app_.add_flag("--all", options.listEverything,
                      "Show every temperature reading, network interface and disk, not only the "
                      "hottest of each group and the sums");
    }
    Declaration(const Declaration&) = delete;
    Declaration& operator=(const Declaration&) = delete;

    // Reads `arguments` into the texts and flags below. Absent when the options are to be judged;
    // otherwise what the command line comes to already: the help or version text, or the
    // refusal of a command line that does not parse or holds a word that is no option.
    std::optional<CommandLine> read(std::span<const std::string> arguments) {
        // CLI11 reads an argv-style array.
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        if (argv.empty()) {
            argv.push_back("orrelin");
        }
        // CLI11 gives a flag a value after "=" ("--json=no" turns --json off, "--all=0" too),
        // which reads as the opposite of what it says to anyone who does not know that: a flag
        // given a value is refused before CLI11 sees it.
        if (auto refused = flagGivenAValue(arguments)) {
            return *std::move(refused);
        }
        try {
            app_.parse(static_cast<int>(argv.size()), argv.data());
        } catch (const CLI::CallForHelp&) {
            return InformationRequest{wrapped(app_.help(), helpWidth)};
        } catch (const CLI::CallForVersion& version) {
            return InformationRequest{std::string(version.what()) + "\n"};
        } catch (const CLI::ParseError&) {
            return UsageError{"the command line cannot be read"};
        }
        if (const auto extras = app_.remaining(); !extras.empty()) {
            const std::string& first = extras.front();
            return UsageError{first.starts_with("-") && number(first) == std::nullopt
                                  ? "unknown option " + echoed(first)
                                  : "unexpected argument " + echoed(first)};
        }
        return std::nullopt;
    }

    MonitorOptions options;  // the flags, set by read(); the rest is judged into it
    TextOption watch;
    TextOption count;
    TextOption prometheus;
    TextOption source;
    TextOption volumeInterval;
    TextOption thresholds;
    TextOption processes;

private:
    void declare(TextOption& text, const char* name, const char* help, const char* type) {
        text.option = app_.add_option(name, text.value, help)
                          ->type_name(type)
                          ->expected(0, 1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }

    // A value given to a flag ("--json=yes"), up to the "--" that ends the options: name the
    // flag. Absent when no flag has one.
    static std::optional<UsageError> flagGivenAValue(std::span<const std::string> arguments) {
        for (std::size_t index = 1; index < arguments.size(); ++index) {
            const std::string_view argument = arguments[index];
            if (argument == "--") {
                break;
            }
            for (const std::string_view flag : {"--json", "--all", "--help", "--version", "-h"}) {
                if (argument.size() > flag.size() && argument.starts_with(flag) &&
                    argument[flag.size()] == '=') {
                    const std::string_view value = argument.substr(flag.size() + 1);
                    return UsageError{std::string(flag) + " takes no value" +
                                      (value.empty() ? std::string() : ", not " + echoed(value))};
                }
            }
        }
        return std::nullopt;
    }

    CLI::App app_;
};

// Each judge sets its option in `options` from the text read, or refuses it.
using Refusal = std::optional<UsageError>;

Refusal judgeWatch(const Declaration& declared, MonitorOptions& options) {
    if (!declared.watch.given()) {
        return std::nullopt;
    }
    if (declared.watch.value.empty()) {
        options.watch = MonitorOptions::Seconds(2.0);
        return std::nullopt;
    }
    const auto parsed = seconds("--watch", declared.watch.value, 0.1);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return *error;
    }
    options.watch = MonitorOptions::Seconds(std::get<double>(parsed));
    return std::nullopt;
}

// After judgeWatch: a count only goes with --watch.
Refusal judgeCount(const Declaration& declared, MonitorOptions& options) {
    if (!declared.count.given()) {
        return std::nullopt;
    }
    if (declared.count.value.empty()) {
        return UsageError{"--count needs a number of frames"};
    }
    if (!options.watch) {
        return UsageError{"--count needs --watch"};
    }
    const auto parsed = frameCount(declared.count.value);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return *error;
    }
    options.count = std::get<std::int64_t>(parsed);
    return std::nullopt;
}

Refusal judgePrometheus(const Declaration& declared, MonitorOptions& options) {
    if (!declared.prometheus.given()) {
        return std::nullopt;
    }
    if (declared.prometheus.missingValue()) {
        return UsageError{"--prometheus needs a file name"};
    }
    options.prometheusFile = declared.prometheus.value;
    return std::nullopt;
}

Refusal judgeSource(const Declaration& declared, MonitorOptions& options) {
    if (!declared.source.given()) {
        return std::nullopt;
    }
    static const std::map<std::string, SourceChoice, std::less<>> sources{
        {"auto", SourceChoice::automatic},
        {"feed", SourceChoice::feed},
        {"direct", SourceChoice::direct}};
    const std::string& source = declared.source.value;
    const auto found = sources.find(source);
    if (found == sources.end()) {
        return UsageError{"--source must be feed, direct or auto" +
                          (source.empty() ? std::string() : ", not " + echoed(source))};
    }
    options.source = found->second;
    return std::nullopt;
}

Refusal judgeVolumeInterval(const Declaration& declared, MonitorOptions& options) {
    if (!declared.volumeInterval.given()) {
        return std::nullopt;
    }
    if (declared.volumeInterval.missingValue()) {
        return UsageError{"--volume-interval needs a number of seconds"};
    }
    const auto parsed = seconds("--volume-interval", declared.volumeInterval.value, 0);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return *error;
    }
    options.volumeInterval = MonitorOptions::Seconds(std::get<double>(parsed));
    return std::nullopt;
}

Refusal judgeThresholds(const Declaration& declared, MonitorOptions& options) {
    if (!declared.thresholds.given()) {
        return std::nullopt;
    }
    if (declared.thresholds.missingValue()) {
        return UsageError{"--thresholds needs a file name"};
    }
    options.thresholdsFile = declared.thresholds.value;
    return std::nullopt;
}

Refusal judgeProcesses(const Declaration& declared, MonitorOptions& options) {
    if (!declared.processes.given()) {
        return std::nullopt;
    }
    if (declared.processes.missingValue()) {
        return UsageError{"--processes needs a number of processes"};
    }
    const auto parsed = processCount(declared.processes.value);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return *error;
    }
    options.processes = std::get<std::size_t>(parsed);
    return std::nullopt;
}

}  // namespace

std::string_view monitorVersion() {
    return ORRELIN_MONITOR_VERSION;
}

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    Declaration declared;
    if (auto settled = declared.read(arguments)) {
        return *std::move(settled);
    }
    MonitorOptions options = declared.options;
    // In this order, so that the first refusal is the one reported.
    for (const auto judge : {judgeWatch, judgeCount, judgePrometheus, judgeSource,
                             judgeVolumeInterval, judgeThresholds, judgeProcesses}) {
        if (auto refusal = judge(declared, options)) {
            return *std::move(refusal);
        }
    }
    return options;
}

}  // namespace orrelin::monitor
