// The three writers. The text view's is the only one with state beyond a frame: the terminal's
// width, the last frame (redrawn after a resize) and whether the cursor was left mid-line.
#include "OrrelinMonitor/FrameWriter.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "OrrelinMonitor/AtomicFile.hpp"
#include "OrrelinMonitor/FrameSchedule.hpp"
#include "OrrelinMonitor/JSONLine.hpp"
#include "OrrelinMonitor/KeyBindings.hpp"
#include "OrrelinMonitor/PrometheusExposition.hpp"
#include "OrrelinMonitor/Terminal.hpp"
#include "OrrelinPlatform/PipeRoom.hpp"
#include "OrrelinPlatform/Posix/StandardError.hpp"

namespace orrelin::monitor {

void printError(std::string_view line) {
    std::string text = "orrelin: ";
    text.append(line).push_back('\n');
    platform::writeStandardError(text);  // the line whole, in one write where it fits
}

namespace {

// How long a write waits for a reader that does not read once the run is to end.
constexpr std::chrono::seconds endingGrace{1};
// Room kept free beyond a text in a pipe: the kernel fills a pipe page by page, so a page may
// be part used when the byte count says it is free.
constexpr std::size_t pipePageMargin = 4096;

// How many of `wanted` bytes the pipe takes now without a write waiting: all of them when they
// fit whole (or the pipe cannot say: the write then does); part, only for a text larger than
// the pipe itself, which can never go in whole; 0 while there is no room.
std::size_t pipeTakes(std::size_t wanted) {
    const std::optional<platform::PipeRoom> pipe = platform::pipeRoom(STDOUT_FILENO);
    if (!pipe) {
        return wanted;
    }
    // An empty pipe takes its whole capacity; one holding unread bytes may have a page part used.
    const std::size_t free = pipe->unread == 0 ? pipe->capacity
                             : pipe->capacity > pipe->unread + pipePageMargin
                                 ? pipe->capacity - pipe->unread - pipePageMargin
                                 : 0;
    if (free >= wanted) {
        return wanted;
    }
    return wanted > pipe->capacity ? free : 0;
}

// Waits until standard output is writable (POLLOUT), or, with `room`, until the pipe it is
// takes some of `room` bytes (pipeTakes); how many it takes, 1 for a writable descriptor.
// Absent once the run is to end and the reader has not made room within the grace.
std::optional<std::size_t> waitForReader(std::optional<std::size_t> room) {
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;
    for (;;) {
        if (room) {
            if (const std::size_t takes = pipeTakes(*room); takes > 0) {
                return takes;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (endingAsked()) {
            giveUpAt = giveUpAt.value_or(now + endingGrace);
            if (now >= *giveUpAt) {
                return std::nullopt;
            }
        }
        // A pipe's POLLOUT says only that a page is free, so its room is looked at again often;
        // a signal ends the wait at once (its byte is left for the schedule's wait).
        pollfd watched[2] = {{STDOUT_FILENO, static_cast<short>(room ? 0 : POLLOUT), 0},
                             {endingAsked() ? -1 : signalDescriptor(), POLLIN, 0}};
        const int ready = poll(watched, 2, room || giveUpAt ? 20 : 1000);
        if (!room && ready > 0 && (watched[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            return 1;
        }
    }
}

}  // namespace

bool StandardOutput::write(std::string_view text) {
    if (failure_ != 0 || givenUp_) {
        return false;
    }
    std::fflush(stdout);  // whatever the C library holds goes before this text
    struct stat status {};
    const bool known = fstat(STDOUT_FILENO, &status) == 0;
    const bool regular = known && S_ISREG(status.st_mode);
    const bool pipe = known && S_ISFIFO(status.st_mode);
    // Where a failed write is cut back to; -1 when the file cannot say.
    const off_t before = regular ? lseek(STDOUT_FILENO, 0, SEEK_CUR) : -1;
    std::size_t written = 0;
    while (written < text.size()) {
        // Into a file, all at once; into a pipe, whole once it has room for the text (a text
        // larger than the pipe, in parts as room comes); into a terminal or a socket, a page at
        // a time after it was writable. So no write waits long for a reader.
        std::size_t chunk = text.size() - written;
        if (!regular) {
            const std::optional<std::size_t> takes =
                waitForReader(pipe ? std::optional<std::size_t>(chunk) : std::nullopt);
            if (!takes) {
                givenUp_ = true;
                return false;
            }
            chunk = pipe ? *takes : std::min<std::size_t>(chunk, 4096);
        }
        const ssize_t count = ::write(STDOUT_FILENO, text.data() + written, chunk);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            failure_ = errno;
            if (before >= 0) {
                // A reader of lines must never find half of one: the file ends where it did.
                static_cast<void>(ftruncate(STDOUT_FILENO, before));
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void FrameWriter::starting(std::chrono::duration<double>) {}
void FrameWriter::resized(std::optional<std::size_t>, std::optional<std::size_t>) {}
void FrameWriter::suspending() {}
void FrameWriter::continuing(std::optional<std::size_t>, std::optional<std::size_t>) {}
void FrameWriter::keysAsked() {}
void FrameWriter::finishing() {}
bool FrameWriter::midLine() const {
    return false;
}
int FrameWriter::status() const {
    return 0;
}

namespace {

// The terminal's narrowest view, and the widest the text view ever takes.
constexpr std::size_t narrowestView = 60;
constexpr std::size_t widestView = 80;

class TextViewWriter final : public FrameWriter {
public:
    TextViewWriter(StandardOutput& output, const SystemInfo& machine, TextViewSettings settings,
                   TextLayout layout)
        : output_(output), machine_(machine), settings_(std::move(settings)), layout_(layout) {
        fitWidth();
    }

    void starting(std::chrono::duration<double> firstDelay) override {
        if (!layout_.inPlace) {
            return;
        }
        std::ostringstream waiting;
        waiting << ansi::hideCursor << ansi::clearScreen << ansi::home << "orrelin: first frame in "
                << firstDelay.count() << " s" << (layout_.ascii ? "..." : "…");
        static_cast<void>(output_.write(waiting.str()));
        midLine_ = true;
    }

    void write(const SystemSnapshot& snapshot) override {
        draw(snapshot, false);
        shown_ = snapshot;
        ++frames_;
    }

    void resized(std::optional<std::size_t> columns, std::optional<std::size_t> rows) override {
        layout_.columns = columns;
        layout_.rows = rows;
        fitWidth();
        if (layout_.inPlace && shown_) {
            draw(*shown_, true);
        }
    }

    void suspending() override {
        if (layout_.inPlace) {
            // The shell's prompt comes under the frame, with its cursor.
            static_cast<void>(output_.write(ansi::showCursor));
        }
    }

    void continuing(std::optional<std::size_t> columns, std::optional<std::size_t> rows) override {
        if (!layout_.inPlace) {
            return;
        }
        static_cast<void>(output_.write(ansi::hideCursor));
        // The shell wrote over the screen while the process was stopped.
        layout_.columns = columns;
        layout_.rows = rows;
        fitWidth();
        if (shown_) {
            draw(*shown_, true);
        } else {
            static_cast<void>(output_.write(std::string(ansi::clearScreen) +
                                            std::string(ansi::home)));
        }
    }

    void keysAsked() override {
        if (!layout_.inPlace) {
            return;
        }
        showKeys_ = !showKeys_;
        if (shown_) {
            draw(*shown_, true);
        }
    }

    void finishing() override {
        if (layout_.inPlace) {
            static_cast<void>(output_.write(ansi::showCursor));
        }
    }

    [[nodiscard]] bool midLine() const override { return midLine_; }

private:
    // A narrower terminal would wrap the lines and break the redrawing in place.
    void fitWidth() {
        settings_.width = std::min<std::size_t>(widestView, layout_.columns.value_or(widestView));
    }

    [[nodiscard]] bool tooNarrow() const {
        return layout_.inPlace && layout_.columns && *layout_.columns < narrowestView;
    }

    // The line shown instead of a frame on a terminal narrower than the narrowest view.
    [[nodiscard]] std::string tooNarrowNotice() const {
        const std::size_t columns = *layout_.columns;
        return truncateToWidth("orrelin: " + std::to_string(columns) + " columns, needs " +
                                   std::to_string(narrowestView),
                               columns) +
               "\n";
    }

    // The rows a frame fills in place (see fitRows), less the keys' line; absent when it need
    // not fit.
    [[nodiscard]] std::optional<std::size_t> frameRows() const {
        if (!layout_.inPlace || !layout_.rows) {
            return std::nullopt;
        }
        const std::size_t room = std::max<std::size_t>(*layout_.rows, 2) - 1;
        return showKeys_ ? room - 1 : room;
    }

    // The frame with the keys under it when they were asked for, cut to the terminal's rows: a
    // taller one would scroll its top lines (the CPU and memory) out of sight and into the
    // scrollback on every redraw. The last row then says how many lines are hidden.
    [[nodiscard]] std::string fitRows(std::string text) const {
        if (showKeys_) {
            text += truncateToWidth(std::string(keyBindingsLine), settings_.width) + "\n";
        }
        if (!layout_.inPlace || !layout_.rows) {
            return text;
        }
        // Every line ends in a line feed, so the cursor rests on the row after the frame: a frame
        // fills all rows but that one, or the line feed on the last row would scroll.
        const std::size_t room = std::max<std::size_t>(*layout_.rows, 2) - 1;
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        if (lines <= room) {
            return text;
        }
        // Keep room - 1 lines and the notice.
        std::size_t end = 0;
        for (std::size_t kept = 0; kept + 1 < room; ++kept) {
            end = text.find('\n', end) + 1;
        }
        const std::size_t hidden = lines - (room - 1);
        text.resize(end);
        text += truncateToWidth("orrelin: " + std::to_string(hidden) +
                                    (hidden == 1 ? " more line" : " more lines") +
                                    " than the terminal's " + std::to_string(*layout_.rows) +
                                    " rows show",
                                settings_.width) +
                "\n";
        return text;
    }

    void draw(const SystemSnapshot& snapshot, bool again) {
        settings_.rows = frameRows();
        std::string text = fitRows(tooNarrow() ? tooNarrowNotice()
                                               : renderText(snapshot, machine_, settings_));
        if (layout_.ascii) {
            text = asciiOnly(text);
        }
        midLine_ = false;
        if (layout_.inPlace) {
            // After a resize the terminal may have rewrapped the old frame: start from a blank
            // screen.
            static_cast<void>(output_.write(
                (again ? std::string(ansi::clearScreen) : std::string()) + inPlace(text)));
            return;
        }
        // Frame after frame, a blank line between two.
        static_cast<void>(output_.write(frames_ > 0 ? "\n" + text : text));
    }

    StandardOutput& output_;
    const SystemInfo& machine_;
    TextViewSettings settings_;
    TextLayout layout_;
    std::optional<SystemSnapshot> shown_;
    std::int64_t frames_ = 0;
    bool midLine_ = false;
    bool showKeys_ = false;
};

class JSONLineWriter final : public FrameWriter {
public:
    JSONLineWriter(StandardOutput& output, const SystemInfo& machine, Thresholds thresholds)
        : output_(output), machine_(machine), thresholds_(std::move(thresholds)) {}

    void write(const SystemSnapshot& snapshot) override {
        renderJSONLine(line_, snapshot, machine_, thresholds_);
        static_cast<void>(output_.write(line_));
    }

private:
    StandardOutput& output_;
    const SystemInfo& machine_;
    Thresholds thresholds_;
    std::string line_;  // reused frame after frame
};

class PrometheusFileWriter final : public FrameWriter {
public:
    PrometheusFileWriter(TargetFile file, const SystemInfo& machine, Thresholds thresholds)
        : file_(std::move(file)), machine_(machine), thresholds_(std::move(thresholds)) {
        removeLeftoverTemporaryFiles(file_.folder->get(), file_.path);
    }

    void write(const SystemSnapshot& snapshot) override {
        // One line per failed frame; the exit status tells whether the file that a collector
        // reads now holds the last frame.
        const auto failure = replaceFile(file_, renderPrometheus(snapshot, machine_, thresholds_));
        if (failure) {
            printError("--prometheus: " + *failure);
        }
        failed_ = failure.has_value();
    }

    [[nodiscard]] int status() const override { return failed_ ? 1 : 0; }

private:
    TargetFile file_;
    const SystemInfo& machine_;
    Thresholds thresholds_;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<FrameWriter> textViewWriter(StandardOutput& output, const SystemInfo& machine,
                                            TextViewSettings settings, TextLayout layout) {
    return std::make_unique<TextViewWriter>(output, machine, std::move(settings), layout);
}

std::unique_ptr<FrameWriter> jsonLineWriter(StandardOutput& output, const SystemInfo& machine,
                                            Thresholds thresholds) {
    return std::make_unique<JSONLineWriter>(output, machine, std::move(thresholds));
}

std::unique_ptr<FrameWriter> prometheusFileWriter(TargetFile file, const SystemInfo& machine,
                                                  Thresholds thresholds) {
    return std::make_unique<PrometheusFileWriter>(std::move(file), machine, std::move(thresholds));
}

}  // namespace orrelin::monitor
