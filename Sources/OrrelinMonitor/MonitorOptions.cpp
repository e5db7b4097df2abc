// The command line, declared once for CLI11, which also writes --help from these declarations.
#include "OrrelinMonitor/MonitorOptions.hpp"

#include <cmath>
#include <map>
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
    "cpu-temperature, gpu-temperature) to rule, e.g.\n"
    "  {\"cpu\": {\"enabled\": true, \"warning\": 70, \"critical\": 90}}\n"
    "Percent figures take percent limits, the temperatures degrees Celsius; the battery warns "
    "at or below its limits. A non-empty NO_COLOR turns colour off.";

// Seconds that must be finite and above zero (or at least zero when `zeroAllowed`).
CLI::Validator seconds(bool zeroAllowed) {
    return CLI::Validator(
        [zeroAllowed](std::string& text) -> std::string {
            double value = 0;
            try {
                std::size_t used = 0;
                value = std::stod(text, &used);
                if (used != text.size()) {
                    return "'" + text + "' is not a number of seconds";
                }
            } catch (const std::exception&) {
                return "'" + text + "' is not a number of seconds";
            }
            if (!std::isfinite(value) || value < 0 || (value == 0 && !zeroAllowed)) {
                return "'" + text + "' must be a number of seconds " +
                       (zeroAllowed ? "of 0 or more" : "above 0");
            }
            return {};
        },
        zeroAllowed ? "SECONDS>=0" : "SECONDS>0");
}

}  // namespace

std::string_view monitorVersion() {
    return ORRELIN_MONITOR_VERSION;
}

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    CLI::App app{std::string(description), "orrelin"};
    app.footer(std::string(footer));
    app.set_version_flag("--version", "orrelin " + std::string(monitorVersion()),
                         "Print the version and exit");

    MonitorOptions options;
    double watch = 2.0;
    std::int64_t count = 0;
    std::string prometheus;
    std::string thresholds;
    double volumeInterval = options.volumeInterval.count();
    const std::map<std::string, SourceChoice> sources{{"auto", SourceChoice::automatic},
                                                      {"feed", SourceChoice::feed},
                                                      {"direct", SourceChoice::direct}};

    CLI::Option* watchOption =
        app.add_option("--watch", watch,
                       "Redraw every SECONDS (default 2) until interrupted or --count frames")
            ->expected(0, 1)
            ->default_str("2")
            ->type_name("[SECONDS]")
            ->check(seconds(false));
    CLI::Option* countOption = app.add_option("--count", count, "With --watch: stop after N frames")
                                   ->type_name("N")
                                   ->check(CLI::PositiveNumber)
                                   ->needs(watchOption);
    app.add_flag("--json", options.json, "Print each snapshot as one JSON object per line");
    CLI::Option* prometheusOption = app.add_option(
        "--prometheus", prometheus,
        "Write each snapshot to FILE in the Prometheus text format (replaced atomically)");
    prometheusOption->type_name("FILE");
    app.add_option("--source", options.source,
                   "Sensor data from the helper's feed, the SMC directly, or auto (default: the "
                   "feed inside the App Sandbox, else direct)")
        ->type_name("feed|direct|auto")
        ->transform(CLI::CheckedTransformer(sources));
    app.add_option("--volume-interval", volumeInterval,
                   "List the volumes at most every SECONDS (default 60)")
        ->type_name("SECONDS")
        ->check(seconds(true));
    CLI::Option* thresholdsOption =
        app.add_option("--thresholds", thresholds, "Alert limits from a JSON file (see below)");
    thresholdsOption->type_name("FILE");
    app.add_flag("--all", options.allTemperatures,
                 "Show every temperature reading, not only the hottest of each group");

    // CLI11 reads an argv-style array.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    if (argv.empty()) {
        argv.push_back("orrelin");
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        return InformationRequest{app.help()};
    } catch (const CLI::CallForVersion& version) {
        return InformationRequest{std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        // CLI11's own messages are one line, but keep that promise whatever the text.
        for (char& character : message) {
            if (character == '\n') {
                character = ' ';
            }
        }
        return UsageError{message};
    }

    if (watchOption->count() > 0) {
        options.watch = MonitorOptions::Seconds(watch);
    }
    if (countOption->count() > 0) {
        options.count = count;
    }
    if (prometheusOption->count() > 0) {
        if (prometheus.empty()) {
            return UsageError{"--prometheus: the file name is empty"};
        }
        options.prometheusFile = prometheus;
    }
    if (thresholdsOption->count() > 0) {
        options.thresholdsFile = thresholds;
    }
    options.volumeInterval = MonitorOptions::Seconds(volumeInterval);
    return options;
}

}  // namespace orrelin::monitor
