// The sampling loop. One SystemSampler lives for the whole run, so that every frame's CPU and
// network figures cover the time since the frame before; the first frame comes one interval
// after a priming sample instead of showing those figures blank. SIGINT and SIGTERM only write a
// byte into a pipe that the wait between frames polls, so an interrupt ends the wait at once and
// the loop leaves through the same path as after the last frame, restoring the terminal; nothing
// else happens in the signal handler.
#include "OrrelinMonitor/MonitorMain.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <variant>

#include "OrrelinCore/Platform/Environment.hpp"
#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinMonitor/AtomicFile.hpp"
#include "OrrelinMonitor/JSONLine.hpp"
#include "OrrelinMonitor/MonitorOptions.hpp"
#include "OrrelinMonitor/MonitorThresholds.hpp"
#include "OrrelinMonitor/PrometheusExposition.hpp"
#include "OrrelinMonitor/SensorSourceChoice.hpp"
#include "OrrelinMonitor/Terminal.hpp"
#include "OrrelinMonitor/TextView.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A single snapshot still needs two samples for its CPU and network figures; this is the time
// between them.
constexpr MonitorOptions::Seconds oneShotInterval{0.5};

void printError(std::string_view line) {
    std::fprintf(stderr, "orrelin: %.*s\n", static_cast<int>(line.size()), line.data());
}

void writeOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The command that starts the helper: the OrrelinSensors installed or built beside this
// executable when there is one, else the name alone, to be found on the PATH.
std::string helperCommand() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path helper = self.parent_path() / "OrrelinSensors";
        if (fs::is_regular_file(helper, error)) {
            std::string path = helper.string();
            if (path.find_first_of(" \t'\"\\$`") != std::string::npos) {
                // Quoted for the shell, as a user would paste it.
                std::string quoted = "'";
                for (const char character : path) {
                    quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
                }
                path = quoted + "'";
            }
            return path + " &";
        }
    }
    return "OrrelinSensors &";
}

// The pipe the termination handler writes into; read end first.
int wakePipe[2] = {-1, -1};

extern "C" void onTermination(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing more to do.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = saved;
}

// Routes SIGINT and SIGTERM into the wake-up pipe; false when the pipe cannot be made.
bool catchTermination() {
    if (pipe(wakePipe) != 0) {
        return false;
    }
    for (const int descriptor : wakePipe) {
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = &onTermination;
    sigemptyset(&action.sa_mask);
    // Writes to standard output go on after an interrupt; the poll below returns at once.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
}

// Waits until `deadline`; false when SIGINT or SIGTERM came first (or came during the frame).
bool waitUntil(Clock::time_point deadline) {
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd wake{wakePipe[0], POLLIN, 0};
        const int ready = poll(&wake, 1,
                               static_cast<int>(std::max<std::int64_t>(
                                   0, std::min<std::int64_t>(remaining.count(), 60'000))));
        if (ready > 0) {
            return false;
        }
        if (ready == 0 && remaining.count() <= 0) {
            return true;
        }
        // A timeout before the deadline (the cap above) or EINTR: check the clock again.
    }
}

struct Run {
    MonitorOptions options;
    Thresholds thresholds;
    SensorSource source;
};

// Everything that can refuse the command line before any sampling: exit status 2 and a line.
std::variant<Run, UsageError> prepare(const MonitorOptions& options) {
    Thresholds thresholds;
    if (options.thresholdsFile) {
        auto loaded = loadThresholds(*options.thresholdsFile);
        if (const auto* refused = std::get_if<ThresholdsError>(&loaded)) {
            return UsageError{refused->message};
        }
        thresholds = std::get<Thresholds>(loaded);
    }
    if (options.prometheusFile) {
        const fs::path directory = options.prometheusFile->has_parent_path()
                                       ? options.prometheusFile->parent_path()
                                       : fs::path(".");
        std::error_code error;
        if (!fs::is_directory(directory, error)) {
            return UsageError{"--prometheus: no directory " + directory.string()};
        }
        // Checked before anything is sampled: as root, a rename over /dev/null would replace
        // the device node itself.
        if (const auto refused = whyNotReplaceable(*options.prometheusFile)) {
            return UsageError{"--prometheus: " + *refused};
        }
    }
    const auto feed = SensorFeedStore::url();
    auto source = chooseSensorSource(options.source, Sandbox::isActive(), feed,
                                     feed && hasFreshFeed(*feed, currentDate()));
    if (const auto* error = std::get_if<UsageError>(&source)) {
        return *error;
    }
    return Run{options, thresholds, std::get<SensorSource>(std::move(source))};
}

int loop(const Run& run) {
    const MonitorOptions& options = run.options;
    if (!catchTermination()) {
        printError("cannot set up the handling of interrupts");
        return 1;
    }

    const bool terminal = isatty(STDOUT_FILENO) == 1;
    const bool redrawInPlace = terminal && options.watch && !options.json;
    TextViewSettings view;
    view.thresholds = run.thresholds;
    view.colour = wantsColour(terminal, platform::environmentValue("NO_COLOR"));
    view.allTemperatures = options.allTemperatures;
    view.helperCommand = helperCommand();
    // A narrower terminal would wrap the lines and break the redrawing in place.
    winsize window{};
    if (terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0) {
        view.width = std::min<std::size_t>(view.width, window.ws_col);
    }
    const bool showText = !options.json && !options.prometheusFile;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(options.watch.value_or(oneShotInterval));
    const std::int64_t frames = options.watch ? options.count.value_or(-1) : 1;

    if (options.prometheusFile) {
        // Left by a run killed between writing and renaming; this run now writes the target.
        removeLeftoverTemporaryFiles(*options.prometheusFile);
    }
    SystemSampler sampler(options.volumeInterval, run.source);
    const SystemInfo& machine = SystemInfo::current();
    if (redrawInPlace && showText) {
        std::ostringstream waiting;
        waiting << ansi::hideCursor << ansi::clearScreen << ansi::home << "orrelin: first frame in "
                << options.watch->count() << " s…";
        writeOut(waiting.str());
    }
    auto deadline = Clock::now() + interval;
    static_cast<void>(sampler.sample());  // primes the CPU and network figures

    int status = 0;
    for (std::int64_t frame = 0; frames < 0 || frame < frames; ++frame) {
        if (!waitUntil(deadline)) {
            break;
        }
        deadline += interval;
        const SystemSnapshot snapshot = sampler.sample();
        if (options.prometheusFile) {
            // One line per failed frame; the exit status tells whether the file that a
            // collector reads now holds the last frame.
            const auto failure = replaceFile(*options.prometheusFile,
                                             renderPrometheus(snapshot, machine, run.thresholds));
            if (failure) {
                printError("--prometheus: " + *failure);
            }
            status = failure ? 1 : 0;
        }
        if (options.json) {
            writeOut(renderJSONLine(snapshot, machine, run.thresholds));
        } else if (showText) {
            const std::string text = renderText(snapshot, machine, view);
            if (redrawInPlace) {
                writeOut(inPlace(text));
            } else {
                // Frame after frame, a blank line between two.
                writeOut(frame > 0 ? "\n" + text : text);
            }
        }
        // A frame that took longer than the interval does not make the next ones hurry.
        deadline = std::max(deadline, Clock::now());
    }
    if (redrawInPlace && showText) {
        writeOut(ansi::showCursor);
    }
    return status;
}

}  // namespace

int main(std::span<const std::string> arguments) {
    const CommandLine commandLine = parseCommandLine(arguments);
    if (const auto* information = std::get_if<InformationRequest>(&commandLine)) {
        writeOut(information->text);
        return 0;
    }
    if (const auto* error = std::get_if<UsageError>(&commandLine)) {
        printError(error->message + " (see orrelin --help)");
        return 2;
    }
    auto prepared = prepare(std::get<MonitorOptions>(commandLine));
    if (const auto* error = std::get_if<UsageError>(&prepared)) {
        printError(error->message);
        return 2;
    }
    return loop(std::get<Run>(prepared));
}

}  // namespace orrelin::monitor
