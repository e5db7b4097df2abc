// The sampling loop. One SystemSampler lives for the whole run, so that every frame's CPU and
// network figures cover the time since the frame before; the first frame comes half a second
// after a priming sample (as soon as a rate can be measured, as a single snapshot does), the
// next ones one interval apart. SIGINT, SIGTERM and SIGWINCH only write a byte into a pipe that
// the wait between frames polls (with the keyboard, where `q` quits), so an interrupt ends the
// wait at once and the loop leaves through the same path as after the last frame, restoring the
// terminal, and a resize redraws the last frame at the new width; nothing else happens in the
// signal handler. SIGPIPE is ignored: a failed write to standard error is let go, and a failed
// write of a frame ends the run.
#include "OrrelinMonitor/MonitorMain.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <variant>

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
#include "OrrelinPlatform/Posix/Environment.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A single snapshot still needs two samples for its CPU and network figures; this is the time
// between them.
constexpr MonitorOptions::Seconds oneShotInterval{0.5};

// Standard error may be closed or a pipe nobody reads: a message that cannot be written is let
// go (SIGPIPE is ignored), and nothing depends on it.
void printError(std::string_view line) {
    std::fprintf(stderr, "orrelin: %.*s\n", static_cast<int>(line.size()), line.data());
}

// The status that main() turns into the end a closed pipe gives every filter.
constexpr int endedByBrokenPipe = -1;

// Standard output, written frame by frame. The first failed write ends the run: a reader that
// has gone (`orrelin --watch 1 --json | head -1`) must not leave the monitor sampling for no one.
class Output {
public:
    // False when the text could not be written whole; the reason is kept.
    bool write(std::string_view text) {
        if (failure_ != 0) {
            return false;
        }
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            failure_ = errno != 0 ? errno : EIO;
            return false;
        }
        return true;
    }

    [[nodiscard]] bool failed() const { return failure_ != 0; }
    [[nodiscard]] bool brokenPipe() const { return failure_ == EPIPE; }
    [[nodiscard]] int failure() const { return failure_; }

private:
    int failure_ = 0;
};

void writeOut(std::string_view text) {
    Output output;
    static_cast<void>(output.write(text));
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

// The pipe the signal handler writes into; read end first. The byte says which signal came.
int wakePipe[2] = {-1, -1};
constexpr char interruptByte = 'i';
constexpr char terminateByte = 't';
constexpr char resizeByte = 'w';

extern "C" void onSignal(int signal) {
    const int saved = errno;
    const char byte = signal == SIGINT     ? interruptByte
                      : signal == SIGWINCH ? resizeByte
                                           : terminateByte;
    // A full pipe already holds a wake-up; a lost resize is redrawn with the next frame.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = saved;
}

// Routes SIGINT, SIGTERM and SIGWINCH into the wake-up pipe; false when the pipe cannot be made.
bool catchSignals() {
    if (pipe(wakePipe) != 0) {
        return false;
    }
    for (const int descriptor : wakePipe) {
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Writes to standard output go on after a signal; the poll below returns at once.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGWINCH, &action, nullptr);
    return true;
}

// The keyboard of a terminal, read a key at a time without echo while the monitor runs, so that
// `q` quits; restored as it was found. Only taken when standard input is a terminal on which this
// process is in the foreground (a background job that touched it would be stopped).
class Keyboard {
public:
    explicit Keyboard(bool wanted) {
        if (!wanted || isatty(STDIN_FILENO) != 1 || tcgetpgrp(STDIN_FILENO) != getpgrp() ||
            tcgetattr(STDIN_FILENO, &saved_) != 0) {
            return;
        }
        termios keys = saved_;
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    ~Keyboard() {
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        }
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    [[nodiscard]] bool active() const { return active_; }

private:
    termios saved_{};
    bool active_ = false;
};

enum class Wake { deadline, interrupted, terminated, quit, resized };

// Waits until `deadline`, or until a signal or (with `keys`) the `q` key comes first.
Wake waitUntil(Clock::time_point deadline, bool keys) {
    static bool keyboardOpen = true;
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched[2] = {{wakePipe[0], POLLIN, 0},
                             {keys && keyboardOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        const int ready = poll(watched, 2,
                               static_cast<int>(std::max<std::int64_t>(
                                   0, std::min<std::int64_t>(remaining.count(), 60'000))));
        if (ready > 0) {
            bool resized = false;
            char bytes[64];
            for (ssize_t count; (count = read(wakePipe[0], bytes, sizeof bytes)) > 0;) {
                for (ssize_t index = 0; index < count; ++index) {
                    if (bytes[index] == interruptByte) {
                        return Wake::interrupted;
                    }
                    if (bytes[index] == terminateByte) {
                        return Wake::terminated;
                    }
                    resized = true;
                }
            }
            if ((watched[1].revents & POLLIN) != 0) {
                const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
                for (ssize_t index = 0; index < count; ++index) {
                    if (bytes[index] == 'q' || bytes[index] == 'Q') {
                        return Wake::quit;
                    }
                }
            } else if ((watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                keyboardOpen = false;
            }
            if (resized) {
                return Wake::resized;
            }
            continue;
        }
        if (ready == 0 && remaining.count() <= 0) {
            return Wake::deadline;
        }
        // A timeout before the deadline (the cap above) or EINTR: check the clock again.
    }
}

// The columns of the terminal on standard output; absent when it is not one or does not say.
std::optional<std::size_t> terminalColumns() {
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0) {
        return window.ws_col;
    }
    return std::nullopt;
}

// Whether the locale names UTF-8, read from the variables a terminal program consults (the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty), as tmux and less do; without
// one the locale is "C", and its characters are ASCII.
bool localeIsUTF8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        auto value = platform::environmentValue(name);
        if (!value || value->empty()) {
            continue;
        }
        std::transform(value->begin(), value->end(), value->begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return value->find("utf-8") != std::string::npos ||
               value->find("utf8") != std::string::npos;
    }
    return false;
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

// The terminal's narrowest view, and the line shown instead of a frame when it is narrower.
constexpr std::size_t narrowestView = 60;

std::string tooNarrowNotice(std::size_t columns) {
    return truncateToWidth("orrelin: " + std::to_string(columns) + " columns, needs " +
                               std::to_string(narrowestView),
                           columns) +
           "\n";
}

int loop(const Run& run) {
    const MonitorOptions& options = run.options;
    if (!catchSignals()) {
        printError("cannot set up the handling of interrupts");
        return 1;
    }

    const bool terminal = isatty(STDOUT_FILENO) == 1;
    // A dumb terminal (an editor's shell buffer, a serial console) takes no colour and no cursor
    // control: frames follow each other as in a pipe.
    const bool capable = terminal && platform::environmentValue("TERM") != "dumb";
    const bool showText = !options.json && !options.prometheusFile;
    const bool redrawInPlace = capable && options.watch && showText;
    const bool ascii = !localeIsUTF8();
    TextViewSettings view;
    view.thresholds = run.thresholds;
    view.colour = wantsColour(capable, platform::environmentValue("NO_COLOR"));
    view.allTemperatures = options.allTemperatures;
    view.helperCommand = helperCommand();
    // A narrower terminal would wrap the lines and break the redrawing in place.
    std::optional<std::size_t> columns = terminal ? terminalColumns() : std::nullopt;
    const auto fitWidth = [&] { view.width = std::min<std::size_t>(80, columns.value_or(80)); };
    fitWidth();
    const auto firstDelay = std::chrono::duration_cast<Clock::duration>(
        std::min(options.watch.value_or(oneShotInterval), oneShotInterval));
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(options.watch.value_or(oneShotInterval));
    const std::int64_t frames = options.watch ? options.count.value_or(-1) : 1;

    if (options.prometheusFile) {
        // Left by a run killed between writing and renaming; this run now writes the target.
        removeLeftoverTemporaryFiles(*options.prometheusFile);
    }
    const Keyboard keyboard(options.watch && terminal);
    Output output;
    bool midLine = false;  // the cursor stands after text of ours on its line
    std::optional<SystemSnapshot> shown;
    const SystemInfo& machine = SystemInfo::current();
    const auto draw = [&](const SystemSnapshot& snapshot, std::int64_t frame, bool again) {
        std::string text = redrawInPlace && columns && *columns < narrowestView
                               ? tooNarrowNotice(*columns)
                               : renderText(snapshot, machine, view);
        if (ascii) {
            text = asciiOnly(text);
        }
        midLine = false;
        if (redrawInPlace) {
            // After a resize the terminal may have rewrapped the old frame: start from a blank
            // screen.
            return output.write((again ? std::string(ansi::clearScreen) : std::string()) +
                                inPlace(text));
        }
        // Frame after frame, a blank line between two.
        return output.write(frame > 0 ? "\n" + text : text);
    };

    SystemSampler sampler(options.volumeInterval, run.source);
    if (redrawInPlace) {
        std::ostringstream waiting;
        waiting << ansi::hideCursor << ansi::clearScreen << ansi::home << "orrelin: first frame in "
                << std::chrono::duration<double>(firstDelay).count() << " s"
                << (ascii ? "..." : "…");
        static_cast<void>(output.write(waiting.str()));
        midLine = true;
    }
    auto deadline = Clock::now() + firstDelay;
    static_cast<void>(sampler.sample());  // primes the CPU and network figures

    int status = 0;
    Wake ending = Wake::deadline;
    for (std::int64_t frame = 0; (frames < 0 || frame < frames) && !output.failed();) {
        const Wake wake = waitUntil(deadline, keyboard.active());
        if (wake == Wake::resized) {
            columns = terminal ? terminalColumns() : std::nullopt;
            fitWidth();
            if (redrawInPlace && shown) {
                static_cast<void>(draw(*shown, frame, true));
            }
            continue;
        }
        if (wake != Wake::deadline) {
            ending = wake;
            break;
        }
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
            static_cast<void>(output.write(renderJSONLine(snapshot, machine, run.thresholds)));
        } else if (showText) {
            static_cast<void>(draw(snapshot, frame, false));
            shown = snapshot;
        }
        ++frame;
        // A frame that took longer than the interval does not make the next ones hurry.
        deadline = std::max(deadline + interval, Clock::now());
    }

    if (redrawInPlace) {
        static_cast<void>(output.write(ansi::showCursor));
    }
    if (terminal && !output.failed()) {
        // The prompt that follows starts on a line of its own: after the waiting line, and after
        // the "^C" that a terminal echoing control characters wrote at the cursor.
        termios settings{};
        const bool echoed = ending == Wake::interrupted &&
                            tcgetattr(STDOUT_FILENO, &settings) == 0 &&
                            (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ECHOCTL) != 0;
        if (midLine || echoed) {
            static_cast<void>(output.write("\n"));
        }
    }
    if (output.failed()) {
        if (output.brokenPipe()) {
            return endedByBrokenPipe;
        }
        printError(std::string("cannot write to standard output: ") +
                   std::strerror(output.failure()));
        return 1;
    }
    return status;
}

}  // namespace

int main(std::span<const std::string> arguments) {
    // Writes to a closed pipe fail with EPIPE instead of ending the process where it stands.
    signal(SIGPIPE, SIG_IGN);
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
    const int status = loop(std::get<Run>(prepared));
    if (status == endedByBrokenPipe) {
        // The reader has gone: end as a filter does when it writes into a closed pipe, killed by
        // SIGPIPE (status 141 in a shell), quietly, after the terminal and keyboard were restored.
        signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
        return 128 + SIGPIPE;
    }
    return status;
}

}  // namespace orrelin::monitor
