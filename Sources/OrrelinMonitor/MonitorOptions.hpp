// The monitor's command line: what to show, how often, where the sensor data comes from and
// which alert limits apply. Parsed with CLI11, each value judged here; a mistake ends the program
// with status 2 and one line on standard error before anything is sampled.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orrelin::monitor {

// The monitor's version, as --version prints it: the project's version.
[[nodiscard]] std::string_view monitorVersion();

enum class SourceChoice {
    automatic,  // the helper's feed when a fresh one exists (always inside the App Sandbox), else
                // the SMC directly
    feed,       // the helper's feed file
    direct,     // the SMC, read in this process
};

struct MonitorOptions {
    using Seconds = std::chrono::duration<double>;

    // Redraw every so often; absent for a single snapshot.
    std::optional<Seconds> watch;
    // With watch: stop after this many frames; absent for until interrupted.
    std::optional<std::int64_t> count;
    bool json = false;             // one JSON object per line instead of the text view
    bool listEverything = false;  // --all: every reading, interface and disk, not the summaries
    // Write each snapshot to this file in the Prometheus exposition format.
    std::optional<std::filesystem::path> prometheusFile;
    SourceChoice source = SourceChoice::automatic;
    Seconds volumeInterval{60.0};
    std::optional<std::filesystem::path> thresholdsFile;
    // --processes: the top processes to list, 0 to 1000; absent for the default (a few on a
    // terminal, none in a pipe).
    std::optional<std::size_t> processes;

    bool operator==(const MonitorOptions&) const = default;
};

// --help or --version: the text to print on standard output, after which the program ends with
// status 0.
struct InformationRequest {
    std::string text;
};

// A command line that cannot be run: the one line (without a line feed) to print on standard
// error, after which the program ends with status 2.
struct UsageError {
    std::string message;
};

using CommandLine = std::variant<MonitorOptions, InformationRequest, UsageError>;

// What `arguments` (the program's name first) ask for. The default interval of a bare --watch is
// 2 seconds; --watch takes 0.1 to 86400 seconds, --volume-interval 0 to 86400 (0 lists the
// volumes on every frame), --processes 0 to 1000, --count 1 to 1000000000 and only with --watch. Every refusal is one
// line of the program's own words, naming the option and what it takes; --help is wrapped to 80
// columns.
[[nodiscard]] CommandLine parseCommandLine(std::span<const std::string> arguments);

}  // namespace orrelin::monitor
