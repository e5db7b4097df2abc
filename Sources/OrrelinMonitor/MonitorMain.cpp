// The monitor's process. One SystemSampler lives for the whole run, so that every frame's CPU and
// network figures cover the time since the frame before; the frame schedule says when each frame
// is due and wakes early for an interrupt, a resize or `q`; the writers the command line chose
// turn each snapshot into text, JSON lines or a Prometheus file; the terminal session gives the
// terminal back as it was found. Samples are taken on a thread of their own, so that an interrupt
// or `q` is answered at once even in the middle of one; it leaves through the same path as the
// last frame.
// SIGPIPE is ignored: a failed write to standard error is let go, and a failed write of a frame
// ends the run.
#include "OrrelinMonitor/MonitorMain.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinMonitor/AtomicFile.hpp"
#include "OrrelinMonitor/FrameSchedule.hpp"
#include "OrrelinMonitor/FrameWriter.hpp"
#include "OrrelinMonitor/HelperCommand.hpp"
#include "OrrelinMonitor/MonitorOptions.hpp"
#include "OrrelinMonitor/MonitorThresholds.hpp"
#include "OrrelinMonitor/SamplingThread.hpp"
#include "OrrelinMonitor/SensorSourceChoice.hpp"
#include "OrrelinMonitor/TerminalSession.hpp"
#include "OrrelinPlatform/ExecutablePath.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;

// The status that main() turns into the end a closed pipe gives every filter.
constexpr int endedByBrokenPipe = -1;

struct Run {
    MonitorOptions options;
    Thresholds thresholds;
    SensorSource source;
    std::optional<TargetFile> prometheus;  // with --prometheus: its folder, opened once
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
    std::optional<TargetFile> prometheus;
    if (options.prometheusFile) {
        const fs::path directory = options.prometheusFile->has_parent_path()
                                       ? options.prometheusFile->parent_path()
                                       : fs::path(".");
        std::error_code error;
        if (!fs::is_directory(directory, error)) {
            return UsageError{"--prometheus: no directory " + directory.string()};
        }
        // The folder is opened here, once, and every write happens in it: a folder on its path
        // that is swapped for a symbolic link later cannot send root's file elsewhere. One that
        // others could already swap, or write to, is refused.
        auto opened = openTarget(*options.prometheusFile);
        if (const auto* refused = std::get_if<std::string>(&opened)) {
            return UsageError{"--prometheus: " + *refused};
        }
        prometheus = std::get<TargetFile>(std::move(opened));
        // Checked before anything is sampled: as root, a rename over /dev/null would replace
        // the device node itself.
        if (const auto refused = whyNotReplaceable(prometheus->folder->get(), prometheus->path)) {
            return UsageError{"--prometheus: " + *refused};
        }
    }
    const auto feed = SensorFeedStore::url();
    auto source = chooseSensorSource(options.source, Sandbox::isActive(), feed,
                                     feed && hasFreshFeed(*feed, currentDate()));
    if (const auto* error = std::get_if<UsageError>(&source)) {
        return *error;
    }
    return Run{options, thresholds, std::get<SensorSource>(std::move(source)),
               std::move(prometheus)};
}

using Writers = std::vector<std::unique_ptr<FrameWriter>>;

// The top processes a frame shows: as many as --processes asks, else a few in the text view on
// a terminal and none in a pipe or in JSON lines, where a script asks for what it wants.
std::size_t shownProcesses(const MonitorOptions& options, const TerminalSession& terminal) {
    constexpr std::size_t onATerminal = 5;
    if (options.processes) {
        return *options.processes;
    }
    return !options.json && !options.prometheusFile && terminal.isTerminal() ? onATerminal : 0;
}

// The outputs the command line asks for: the Prometheus file, and on standard output the JSON
// lines or, when neither of those was asked for, the text view.
Writers chooseWriters(const Run& run, const TerminalSession& terminal, StandardOutput& output,
                      const SystemInfo& machine) {
    const MonitorOptions& options = run.options;
    Writers writers;
    if (run.prometheus) {
        writers.push_back(prometheusFileWriter(*run.prometheus, machine, run.thresholds));
    }
    if (options.json) {
        writers.push_back(jsonLineWriter(output, machine, run.thresholds));
    } else if (!options.prometheusFile) {
        TextViewSettings view;
        view.thresholds = run.thresholds;
        view.colour = terminal.colour();
        view.listEverything = options.listEverything;
        view.helperCommand = helperCommand(platform::executablePath());
        view.processes = shownProcesses(options, terminal);
        const TextLayout layout{.inPlace = terminal.controllable() && options.watch.has_value(),
                                .ascii = !terminal.unicode(),
                                .columns = terminal.columns(),
                                .rows = terminal.rows()};
        writers.push_back(textViewWriter(output, machine, std::move(view), layout));
    }
    return writers;
}

// The prompt that follows the run starts on a line of its own: after a line of ours left
// unfinished, and after the "^C" that a terminal echoing control characters wrote at the cursor.
void endLine(const TerminalSession& terminal, const Writers& writers, Wake ending,
             StandardOutput& output) {
    if (!terminal.isTerminal() || output.failed()) {
        return;
    }
    const bool midLine = std::any_of(writers.begin(), writers.end(),
                                     [](const auto& writer) { return writer->midLine(); });
    if (midLine || (ending == Wake::interrupted && terminal.echoesControlCharacters())) {
        static_cast<void>(output.write("\n"));
    }
}

// Ctrl-Z: the terminal as it was found (cursor shown, keys echoed and edited by lines), then
// the stop the key asks for; SIGCONT (`fg`): the view's keyboard and cursor again, and the frame
// drawn anew over whatever the shell wrote meanwhile.
void suspendOrContinue(Wake wake, TerminalSession& terminal, const Writers& writers) {
    if (wake == Wake::suspended) {
        for (const auto& writer : writers) {
            writer->suspending();
        }
        terminal.release();
        stopUntilContinued();
        return;  // the SIGCONT that continued the process wakes the next wait
    }
    terminal.retake();
    for (const auto& writer : writers) {
        writer->continuing(terminal.columns(), terminal.rows());
    }
}

// The run's exit status: a failed standard output first, then the writers' own.
int exitStatus(const StandardOutput& output, const Writers& writers) {
    if (output.failed()) {
        if (output.brokenPipe()) {
            return endedByBrokenPipe;
        }
        printError(std::string("cannot write to standard output: ") +
                   std::strerror(output.failure()));
        return 1;
    }
    int status = 0;
    for (const auto& writer : writers) {
        status = std::max(status, writer->status());
    }
    return status;
}

// How a run ended: its exit status, and whether a sample was still under way (its thread then
// still runs, and the process must end without the exit-time destructors it may yet need).
struct Ending {
    int status = 0;
    bool sampleUnderWay = false;
};

Ending loop(const Run& run) {
    if (!catchSignals()) {
        printError("cannot set up the handling of interrupts");
        return {1};
    }
    TerminalSession terminal(run.options.watch.has_value());
    StandardOutput output;
    const Writers writers = chooseWriters(run, terminal, output, SystemInfo::current());
    FrameSchedule schedule(run.options.watch, run.options.count);
    // The sampling thread keeps the frames' time: each frame's sample is asked for when the frame
    // is due, and taken then on that thread, which wakes this one only once it is there.
    SamplingThread sampler(run.options.volumeInterval, run.source, schedule.interval());
    // Read on every frame: half the interval, so that a frame a little early still gets a list.
    sampler.setProcesses(shownProcesses(run.options, terminal),
                         run.options.watch.value_or(MonitorOptions::Seconds(2.0)) / 2);

    for (const auto& writer : writers) {
        writer->starting(schedule.firstDelay());
    }
    schedule.start();

    Wake ending = Wake::due;
    // Answers a wake that changes only the view (a resize, the keys asked for, a stop or a
    // continuation), whether it comes between frames or while a sample is under way. False for
    // the wakes that end the run or bring the next frame.
    const auto answered = [&](Wake wake) {
        switch (wake) {
            case Wake::resized:
                for (const auto& writer : writers) {
                    writer->resized(terminal.columns(), terminal.rows());
                }
                return true;
            case Wake::keys:
                for (const auto& writer : writers) {
                    writer->keysAsked();
                }
                return true;
            case Wake::suspended:
            case Wake::continued:
                suspendOrContinue(wake, terminal, writers);
                return true;
            default:
                return false;
        }
    };
    // A snapshot taken at `when` (at once for a time past), waited for while interrupts, `q`,
    // resizes and the other keys are still answered; absent when one of them ends the run first
    // (`ending` then says which).
    const auto sample =
        [&](SamplingThread::Clock::time_point when) -> std::optional<SystemSnapshot> {
        sampler.start(when);
        for (;;) {
            const Wake wake = schedule.waitReadable(terminal.keyboardActive(),
                                                    sampler.readyDescriptor());
            if (wake == Wake::due) {
                return sampler.take();
            }
            if (answered(wake)) {
                continue;
            }
            ending = wake;
            return std::nullopt;
        }
    };

    // The priming sample gives the CPU and network figures their start.
    bool interrupted = !sample({});
    schedule.primed();
    while (!interrupted && schedule.wantsFrame() && !output.failed()) {
        if (!sampler.keepsTime()) {
            // Without a thread the samples are taken here: the frame's time is waited for first.
            const Wake wake = schedule.wait(terminal.keyboardActive());
            if (answered(wake)) {
                continue;
            }
            if (wake != Wake::due) {
                ending = wake;
                break;
            }
        }
        const std::optional<SystemSnapshot> snapshot = sample(schedule.due());
        if (!snapshot) {
            break;
        }
        for (const auto& writer : writers) {
            writer->write(*snapshot);
        }
        schedule.frameWritten();
    }

    for (const auto& writer : writers) {
        writer->finishing();
    }
    endLine(terminal, writers, ending, output);
    const bool abandoned = sampler.stop();
    return {exitStatus(output, writers), abandoned};
}

}  // namespace

int main(std::span<const std::string> arguments) {
    // Writes to a closed pipe fail with EPIPE instead of ending the process where it stands.
    signal(SIGPIPE, SIG_IGN);
    const CommandLine commandLine = parseCommandLine(arguments);
    if (const auto* information = std::get_if<InformationRequest>(&commandLine)) {
        StandardOutput output;
        static_cast<void>(output.write(information->text));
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
    const Ending ended = loop(std::get<Run>(prepared));
    const int status = ended.status;
    if (status == endedByBrokenPipe) {
        // The reader has gone: end as a filter does when it writes into a closed pipe, killed by
        // SIGPIPE (status 141 in a shell), quietly, after the terminal and keyboard were restored.
        signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
        return 128 + SIGPIPE;
    }
    if (ended.sampleUnderWay) {
        // Interrupted mid-sample, with everything written and the terminal given back. The
        // sample's thread still runs in the library, so the process ends here rather than run
        // the destructors of the statics that thread may still be using.
        std::_Exit(status);
    }
    return status;
}

}  // namespace orrelin::monitor
