// The monitor's outputs, one interface for all: the text view on standard output (redrawn in
// place on a terminal, frame after frame elsewhere), JSON lines on standard output, and the
// Prometheus file replaced on every frame. The sampling loop hands each snapshot to every writer
// the command line chose; the writers decide how it looks and where it goes.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"
#include "OrrelinMonitor/AtomicFile.hpp"
#include "OrrelinMonitor/MonitorThresholds.hpp"
#include "OrrelinMonitor/TextView.hpp"

namespace orrelin::monitor {

// Writes "orrelin: <line>" and a line feed to standard error. Standard error may be closed or a
// pipe nobody reads: a message that cannot be written is let go (with SIGPIPE ignored), and
// nothing depends on it.
void printError(std::string_view line);

// Standard output, written frame by frame. The first failed write ends the run: a reader that
// has gone (`orrelin --watch 1 --json | head -1`) must not leave the monitor sampling for no one.
// Not for use from several threads.
class StandardOutput {
public:
    // Writes `text` whole, or not at all as far as a reader can tell; false when it could not be
    // written whole, or when an earlier write failed or was given up (nothing more is written
    // then). The reason of the first failure is kept. Into a pipe, the text goes only once the
    // pipe has room for all of it, so a reader never finds half of it. A reader that does not
    // read holds the write up only until SIGINT or SIGTERM, and then for a grace of one second:
    // the text is given up, unwritten. Into a regular file, a write that fails (a full disk) is
    // cut off again, so the file ends where the previous text ended.
    bool write(std::string_view text);

    [[nodiscard]] bool failed() const { return failure_ != 0; }
    // A write was given up because the run is to end and the reader did not read.
    [[nodiscard]] bool givenUp() const { return givenUp_; }
    // The reader has gone: the failure was EPIPE.
    [[nodiscard]] bool brokenPipe() const { return failure_ == EPIPE; }
    // The errno of the first failed write; 0 when none failed.
    [[nodiscard]] int failure() const { return failure_; }

private:
    int failure_ = 0;
    bool givenUp_ = false;
};

// One output of the sampling loop. Called from one thread, in this order: starting() once,
// then write() per frame, resized() whenever the terminal's size changes, suspending() and
// continuing() around a stop (Ctrl-Z, `fg`) and keysAsked() for `h` or `?`, then finishing().
class FrameWriter {
public:
    virtual ~FrameWriter() = default;

    // Before the priming sample, `firstDelay` before the first frame is due.
    virtual void starting(std::chrono::duration<double> firstDelay);
    // One frame.
    virtual void write(const SystemSnapshot& snapshot) = 0;
    // The terminal now has `columns` and `rows` (absent: unknown).
    virtual void resized(std::optional<std::size_t> columns, std::optional<std::size_t> rows);
    // The process is about to stop: what the terminal needs back until it continues.
    virtual void suspending();
    // The process runs again, on a terminal of `columns` and `rows`.
    virtual void continuing(std::optional<std::size_t> columns, std::optional<std::size_t> rows);
    // `h` or `?`: show which keys do what, or stop showing it.
    virtual void keysAsked();
    // After the last frame (or an interrupt): what the terminal needs back.
    virtual void finishing();

    // The cursor stands after text of this writer's on its line, so that whatever follows needs
    // a line of its own.
    [[nodiscard]] virtual bool midLine() const;
    // The exit status this writer's last frame calls for: 0, or 1 when it failed.
    [[nodiscard]] virtual int status() const;
};

// How the text view is laid out on standard output.
struct TextLayout {
    bool inPlace = false;  // redraw each frame over the previous one (a controllable terminal)
    bool ascii = false;    // the locale is not UTF-8: plain ASCII characters only
    std::optional<std::size_t> columns;  // the terminal's width, absent when unknown
    std::optional<std::size_t> rows;     // the terminal's height, absent when unknown
};

// The text view on `output`, at most 80 columns wide and no wider than the terminal. In place, a
// line says when the first frame comes, a terminal narrower than 60 columns gets one line that
// says so instead of the frame, a frame taller than the terminal is cut to its rows with a last
// line that says how many are hidden (a terminal would scroll the top lines away), a resize
// redraws the last frame on a blank screen, `h` or `?` adds the keys under the frame, and the
// cursor is hidden until finishing() and while suspended; otherwise frames follow each other with
// a blank line between two.
// `output` and `machine` must outlive the writer.
[[nodiscard]] std::unique_ptr<FrameWriter> textViewWriter(StandardOutput& output,
                                                          const SystemInfo& machine,
                                                          TextViewSettings settings,
                                                          TextLayout layout);

// One JSON line per frame on `output` (see renderJSONLine). `output` and `machine` must outlive
// the writer.
[[nodiscard]] std::unique_ptr<FrameWriter> jsonLineWriter(StandardOutput& output,
                                                          const SystemInfo& machine,
                                                          Thresholds thresholds);

// The exposition of every frame (see renderPrometheus) written over `file` atomically, in its
// folder opened once (openTarget), so that a collector reading it sees a whole frame. Temporary
// files left beside `file` by a run killed between writing and renaming are removed from that
// folder (and no other) when the writer is made, since this run now writes the target. A frame
// that cannot be written gives one line on standard error ("--prometheus: " and the reason) and
// status() 1 until a frame is written again. `machine` must outlive the writer.
[[nodiscard]] std::unique_ptr<FrameWriter> prometheusFileWriter(TargetFile file,
                                                                const SystemInfo& machine,
                                                                Thresholds thresholds);

}  // namespace orrelin::monitor
