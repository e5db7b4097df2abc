// Linux only: the monitor reads a fixture /proc and /sys tree through ORRELIN_SYSTEM_ROOT.
// --watch in a real terminal: the monitor runs in a tmux pane, and two captures of the pane show
// the frame redrawn in place (same rows, nothing scrolled or appended) with its figures changed;
// an interrupt then ends it with status 0, the cursor shown again and the prompt on a line of its
// own. Resizing the pane lays the frame out again at once for the new width (or shows one line
// when it is too narrow), `q` quits, and TERM=dumb gets frames one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinMonitor/MonitorProcess.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::linesOf;
using testing::TemporaryDirectory;

std::string shellQuoted(const std::string& text) {
    std::string result = "'";
    for (const char character : text) {
        result += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return result + "'";
}

// A tmux server of the test's own, on a socket in the test's directory.
class Tmux {
public:
    explicit Tmux(const fs::path& directory)
        : socket_(directory / "tmux.socket"), configuration_(directory / "tmux.conf") {
        // No user or system configuration: the pane is a plain terminal.
        testing::writeFile(configuration_, "");
    }
    ~Tmux() { static_cast<void>(run("kill-server 2>/dev/null")); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Runs a tmux command; its standard output, or absent when it failed.
    std::optional<std::string> run(const std::string& command) const {
        const std::string line = "tmux -S " + shellQuoted(socket_.string()) + " -f " +
                                 shellQuoted(configuration_.string()) + " " + command;
        FILE* pipe = popen(line.c_str(), "r");
        if (pipe == nullptr) {
            return std::nullopt;
        }
        std::string output;
        char buffer[4096];
        for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, read);
        }
        return pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
    }

    [[nodiscard]] std::vector<std::string> capture() const {
        return linesOf(run("capture-pane -p -t monitor").value_or(""));
    }

    [[nodiscard]] std::string query(const std::string& format) const {
        std::string value =
            run("display-message -p -t monitor " + shellQuoted(format)).value_or("");
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }

private:
    fs::path socket_;
    fs::path configuration_;
};

std::size_t rowOf(const std::vector<std::string>& screen, const std::string& start) {
    for (std::size_t row = 0; row < screen.size(); ++row) {
        if (screen[row].starts_with(start)) {
            return row;
        }
    }
    return screen.size();
}

std::size_t countOf(const std::vector<std::string>& screen, const std::string& start) {
    std::size_t count = 0;
    for (const std::string& line : screen) {
        count += line.starts_with(start) ? 1 : 0;
    }
    return count;
}

// Starts the monitor on the fixture machine in a pane `columns` wide, with `arguments` and the
// terminal type `term`, in a shell that stays after it, as at a prompt, so that the terminal the
// monitor left behind can be read; the shell's own trap keeps it from ending on the interrupt
// meant for the monitor (a trapped signal is reset to its default in the monitor, an ignored one
// is not). No locale is set: the monitor draws plain ASCII, one byte a column.
// The command that runs the monitor on the fixture machine, for a shell.
std::string monitorCommand(const fs::path& scratch, const std::string& arguments,
                           const std::string& term) {
    std::string command = "env -i TERM=" + term + " TZ=UTC";
    for (const auto& [name, value] : testing::withSanitizerSettings(
             {{"ORRELIN_SYSTEM_ROOT",
               (fs::path(ORRELIN_FIXTURES_DIR) / "machine-monitor").string()},
              {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
              {"HOME", scratch.string()}})) {
        command += " " + name + "=" + shellQuoted(value);
    }
    return command + " " + shellQuoted(ORRELIN_MONITOR_EXECUTABLE) + " " + arguments;
}

// The fixture's volumes are folders of this build's tree, so their fullness is that of the disk
// the tree lies on: frames compared line by line turn the disk alert off, lest a full build disk
// add its marker and the legend.
std::string withoutDiskAlert(const std::string& arguments) {
    return arguments + " --thresholds " +
           shellQuoted((fs::path(ORRELIN_FIXTURES_DIR) / "thresholds/no-disk-alert.json").string());
}

bool startMonitor(const Tmux& tmux, const fs::path& scratch, const std::string& arguments,
                  std::size_t columns = 80, const std::string& term = "xterm-256color",
                  std::size_t rows = 40) {
    const std::string shell = "trap : INT; " + monitorCommand(scratch, arguments, term) +
                              "; echo \"orrelin ended with status $?\"; exec sleep 60";
    return tmux
        .run("new-session -d -s monitor -x " + std::to_string(columns) + " -y " +
             std::to_string(rows) + " " + shellQuoted("sh -c " + shellQuoted(shell)))
        .has_value();
}

// The line the shell wrote after the monitor ended, once it is there.
std::string endedLine(const Tmux& tmux) {
    std::string ended;
    static_cast<void>(testing::eventually(10s, [&] {
        for (const std::string& line : tmux.capture()) {
            if (line.find("orrelin ended") != std::string::npos) {
                ended = line;
            }
        }
        return !ended.empty();
    }));
    return ended;
}

TEST(MonitorTerminalProcessTests, RedrawsTheFrameInPlaceUntilInterrupted) {
    TemporaryDirectory scratch;
    Tmux tmux(scratch.path());
    ASSERT_TRUE(startMonitor(tmux, scratch.path(), "--source direct --watch 1"))
        << "tmux did not start (Debian package tmux)";

    std::vector<std::string> first;
    ASSERT_TRUE(testing::eventually(15s, [&] {
        first = tmux.capture();
        return rowOf(first, "Sensors") < first.size();
    })) << "no frame";
    const std::size_t uptime = rowOf(first, "Uptime");
    ASSERT_LT(uptime, first.size());

    std::vector<std::string> second;
    ASSERT_TRUE(testing::eventually(15s, [&] {
        second = tmux.capture();
        return uptime < second.size() && second[uptime].starts_with("Uptime") &&
               second[uptime] != first[uptime] && rowOf(second, "Sensors") < second.size();
    })) << "the sampling time did not change";

    for (const auto* screen : {&first, &second}) {
        // One frame, from the top row: drawn over the last one, not below it.
        EXPECT_EQ(rowOf(*screen, "Machine"), 0u);
        EXPECT_EQ(countOf(*screen, "Machine"), 1u);
        EXPECT_EQ(countOf(*screen, "Sensors"), 1u);
        EXPECT_EQ(countOf(*screen, "orrelin: first frame"), 0u);
    }
    for (const char* label : {"Machine", "CPU", "Memory", "Disk", "Temperatures", "Sensors"}) {
        EXPECT_EQ(rowOf(first, label), rowOf(second, label)) << label;
    }
    EXPECT_NE(first[uptime], second[uptime]);

    EXPECT_EQ(tmux.query("#{cursor_flag}"), "0") << "no cursor over the frame";
    ASSERT_TRUE(tmux.run("send-keys -t monitor C-c"));
    const std::string ended = endedLine(tmux);
    EXPECT_TRUE(ended.ends_with("orrelin ended with status 0")) << ended;
    // Nothing before the shell's line on its row: no "^C" and no frame text.
    EXPECT_EQ(ended, "orrelin ended with status 0");
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "1") << "the cursor is shown again";
}

// Whether `screen` shows one whole frame from its top row, every line of it a labelled line or a
// continuation under the value column (a line that the terminal wrapped would start with a piece
// of text), none wider than `width` columns.
bool showsOneFrameWithin(const std::vector<std::string>& screen, std::size_t width) {
    const std::vector<std::string> labels{
        "Machine", "System",   "Uptime", "CPU",     "Memory",       "Swap", "Disk",    "Disk I/O",
        "Network", "Load",     "Pressure", "Tasks", "Battery", "Temperatures", "Fans", "Sensors"};
    const std::size_t sensors = rowOf(screen, "Sensors");
    if (rowOf(screen, "Machine") != 0 || sensors == screen.size() ||
        countOf(screen, "Machine") != 1) {
        return false;
    }
    std::size_t next = 0;
    for (std::size_t row = 0; row <= sensors; ++row) {
        const std::string& line = screen[row];
        if (line.size() > width) {
            return false;
        }
        if (next < labels.size() && line.starts_with(labels[next] + " ")) {
            ++next;
        } else if (!line.starts_with(std::string(15, ' '))) {
            return false;
        }
    }
    return next == labels.size();
}

TEST(MonitorTerminalProcessTests, LaysTheFrameOutAgainWhenTheTerminalIsResized) {
    TemporaryDirectory scratch;
    Tmux tmux(scratch.path());
    // A long interval: every redraw seen below comes from the resize, not from a new frame.
    ASSERT_TRUE(
        startMonitor(tmux, scratch.path(), withoutDiskAlert("--source direct --watch 60")))
        << "tmux did not start (Debian package tmux)";
    std::vector<std::string> screen;
    ASSERT_TRUE(testing::eventually(15s, [&] {
        screen = tmux.capture();
        return showsOneFrameWithin(screen, 80);
    })) << "no frame within 80 columns";
    const std::string uptime = screen.at(rowOf(screen, "Uptime"));
    std::size_t widest = 0;
    for (const std::string& line : screen) {
        widest = std::max(widest, line.size());
    }
    EXPECT_GT(widest, 60u) << "the frame at 80 columns has lines that do not fit 60";

    for (const std::size_t columns : {100, 60, 80}) {
        SCOPED_TRACE(columns);
        ASSERT_TRUE(tmux.run("resize-window -t monitor -x " + std::to_string(columns)));
        EXPECT_TRUE(testing::eventually(
            10s,
            [&] {
                screen = tmux.capture();
                return tmux.query("#{pane_width}") == std::to_string(columns) &&
                       showsOneFrameWithin(screen, std::min<std::size_t>(columns, 80));
            }))
            << [&] {
                   std::string shown;
                   for (const std::string& line : screen) {
                       shown += line + "\n";
                   }
                   return shown;
               }();
        // The same snapshot, laid out again: no new sample was taken.
        EXPECT_EQ(screen.at(rowOf(screen, "Uptime")), uptime);
    }

    // Too narrow for the view: one line that says so, and nothing else.
    ASSERT_TRUE(tmux.run("resize-window -t monitor -x 40"));
    EXPECT_TRUE(testing::eventually(10s, [&] {
        screen = tmux.capture();
        std::size_t written = 0;
        for (const std::string& line : screen) {
            written += line.empty() ? 0 : 1;
        }
        return !screen.empty() && screen[0] == "orrelin: 40 columns, needs 60" && written == 1;
    })) << (screen.empty() ? "" : screen[0]);

    // `q` quits, leaving the prompt on a line of its own.
    ASSERT_TRUE(tmux.run("resize-window -t monitor -x 80"));
    ASSERT_TRUE(tmux.run("send-keys -t monitor q"));
    EXPECT_EQ(endedLine(tmux), "orrelin ended with status 0");
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "1") << "the cursor is shown again";
}

TEST(MonitorTerminalProcessTests, WritesFramesOneAfterAnotherOnADumbTerminal) {
    TemporaryDirectory scratch;
    Tmux tmux(scratch.path());
    ASSERT_TRUE(
        startMonitor(tmux, scratch.path(), "--source direct --watch 0.2 --count 2", 80, "dumb"))
        << "tmux did not start (Debian package tmux)";
    ASSERT_EQ(endedLine(tmux), "orrelin ended with status 0");
    // The pane and what scrolled out of it.
    const std::vector<std::string> screen =
        linesOf(tmux.run("capture-pane -p -S - -t monitor").value_or(""));
    // Not drawn over each other: both frames are there, the first from the top row.
    EXPECT_EQ(rowOf(screen, "Machine"), 0u);
    EXPECT_EQ(countOf(screen, "Machine"), 2u);
    EXPECT_EQ(countOf(screen, "Sensors"), 2u);
    EXPECT_EQ(countOf(screen, "orrelin: first frame"), 0u);
    // No colour: the pane's cells carry no attributes.
    const std::string styled =
        tmux.run("capture-pane -p -e -S - -t monitor").value_or("\x1b(capture failed)");
    EXPECT_EQ(styled.find('\x1b'), std::string::npos) << styled;
}

// A terminal with fewer rows than the frame: the frame is cut to the rows, its top lines (the
// machine, CPU, memory) kept, with a last line that says how many are hidden, and nothing
// scrolls away into the scrollback, frame after frame.
TEST(MonitorTerminalProcessTests, CutsAFrameTallerThanTheTerminalWithANotice) {
    TemporaryDirectory scratch;
    Tmux tmux(scratch.path());
    ASSERT_TRUE(startMonitor(tmux, scratch.path(), "--source direct --watch 0.3 --all", 80,
                             "xterm-256color", 12))
        << "tmux did not start (Debian package tmux)";
    std::vector<std::string> screen;
    ASSERT_TRUE(testing::eventually(15s, [&] {
        screen = tmux.capture();
        return rowOf(screen, "orrelin: ") < screen.size();
    })) << "no notice";
    // A few more frames: a frame that scrolled would push lines into the history.
    std::this_thread::sleep_for(1s);
    screen = tmux.capture();
    EXPECT_EQ(rowOf(screen, "Machine"), 0u);
    EXPECT_EQ(countOf(screen, "Machine"), 1u);
    EXPECT_LT(rowOf(screen, "Memory"), screen.size());
    const std::size_t notice = rowOf(screen, "orrelin: ");
    ASSERT_LT(notice, screen.size());
    EXPECT_EQ(notice, 10u) << "the notice is the last row above the cursor's";
    EXPECT_NE(screen[notice].find("more lines than the terminal's 12 rows show"), std::string::npos)
        << screen[notice];
    EXPECT_EQ(tmux.query("#{history_size}"), "0") << "nothing scrolled out of the pane";

    // Taller again: the whole frame, without the notice.
    ASSERT_TRUE(tmux.run("resize-window -t monitor -y 60"));
    EXPECT_TRUE(testing::eventually(10s, [&] {
        screen = tmux.capture();
        return rowOf(screen, "Sensors") < screen.size() &&
               rowOf(screen, "orrelin: ") == screen.size();
    }));
    ASSERT_TRUE(tmux.run("send-keys -t monitor q"));
    EXPECT_EQ(endedLine(tmux), "orrelin ended with status 0");
}

// `h` or `?` shows the keys under the frame, and again hides them.
TEST(MonitorTerminalProcessTests, ShowsTheKeysWhenAskedForThem) {
    TemporaryDirectory scratch;
    Tmux tmux(scratch.path());
    ASSERT_TRUE(
        startMonitor(tmux, scratch.path(), withoutDiskAlert("--source direct --watch 60")))
        << "tmux did not start (Debian package tmux)";
    std::vector<std::string> screen;
    ASSERT_TRUE(testing::eventually(15s, [&] {
        screen = tmux.capture();
        return rowOf(screen, "Sensors") < screen.size();
    })) << "no frame";
    for (const char* key : {"h", "?", "H", "h"}) {
        SCOPED_TRACE(key);
        const bool wasShown = rowOf(screen, "Keys: q quit") < screen.size();
        ASSERT_TRUE(tmux.run(std::string("send-keys -t monitor ") + shellQuoted(key)));
        EXPECT_TRUE(testing::eventually(10s, [&] {
            screen = tmux.capture();
            return (rowOf(screen, "Keys: q quit") < screen.size()) != wasShown &&
                   rowOf(screen, "Machine") == 0;
        }));
        if (!wasShown) {
            // Right under the frame (the process rows included), which keeps room for it.
            std::size_t last = screen.size();
            while (last > 0 && screen[last - 1].find_first_not_of(' ') == std::string::npos) {
                --last;
            }
            EXPECT_GT(rowOf(screen, "Keys: q quit"), rowOf(screen, "Sensors"));
            EXPECT_EQ(rowOf(screen, "Keys: q quit") + 1, last);
            EXPECT_EQ(rowOf(screen, "orrelin: "), screen.size());  // nothing had to be cut
            EXPECT_NE(screen[rowOf(screen, "Keys: q quit")].find("Ctrl-Z"), std::string::npos);
        }
    }
    ASSERT_TRUE(tmux.run("send-keys -t monitor q"));
    EXPECT_EQ(endedLine(tmux), "orrelin ended with status 0");
}

// Ctrl-Z in a shell with job control: the terminal as it was found (the cursor shown, the
// keyboard in the shell's modes) before the monitor stops; `fg`: the view's modes again (keys
// read one at a time without echo, so `q` quits without Enter) and the frame drawn anew.
TEST(MonitorTerminalProcessTests, GivesTheTerminalBackOnCtrlZAndTakesItAgainOnFg) {
    TemporaryDirectory scratch;
    Tmux tmux(scratch.path());
    ASSERT_TRUE(tmux.run("new-session -d -s monitor -x 80 -y 40 " +
                         shellQuoted("env -i TERM=xterm-256color PS1='prompt$ ' bash --norc "
                                     "--noprofile -i")))
        << "tmux did not start (Debian package tmux)";
    ASSERT_TRUE(testing::eventually(10s, [&] {
        return rowOf(tmux.capture(), "prompt$") < tmux.capture().size();
    })) << "no shell prompt";
    const std::string terminal = tmux.query("#{pane_tty}");
    ASSERT_FALSE(terminal.empty());
    const auto modes = [&] {
        std::string settings;
        FILE* pipe = popen(("stty -a -F " + shellQuoted(terminal) + " 2>&1").c_str(), "r");
        if (pipe != nullptr) {
            char buffer[4096];
            for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
                settings.append(buffer, read);
            }
            pclose(pipe);
        }
        return " " + settings + " ";
    };
    const auto viewHasKeyboard = [&] {
        const std::string settings = modes();
        return settings.find(" -icanon ") != std::string::npos &&
               settings.find(" -echo ") != std::string::npos;
    };
    const std::string command =
        "clear; " + monitorCommand(scratch.path(), "--source direct --watch 60", "xterm-256color");
    ASSERT_TRUE(tmux.run("send-keys -t monitor " + shellQuoted(command) + " Enter"));
    std::vector<std::string> screen;
    ASSERT_TRUE(testing::eventually(15s, [&] {
        screen = tmux.capture();
        return rowOf(screen, "Sensors") < screen.size() && rowOf(screen, "Machine") == 0;
    })) << "no frame";
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "0");
    EXPECT_TRUE(viewHasKeyboard()) << modes();

    ASSERT_TRUE(tmux.run("send-keys -t monitor C-z"));
    EXPECT_TRUE(testing::eventually(10s, [&] {
        screen = tmux.capture();
        return std::any_of(screen.begin(), screen.end(), [](const std::string& line) {
            return line.find("Stopped") != std::string::npos;
        });
    })) << "the monitor did not stop";
    EXPECT_TRUE(testing::eventually(10s, [&] { return tmux.query("#{cursor_flag}") == "1"; }))
        << "no cursor at the shell's prompt";

    ASSERT_TRUE(tmux.run("send-keys -t monitor clear Enter"));
    ASSERT_TRUE(tmux.run("send-keys -t monitor fg Enter"));
    EXPECT_TRUE(testing::eventually(10s, [&] {
        screen = tmux.capture();
        return rowOf(screen, "Machine") == 0 && rowOf(screen, "Sensors") < screen.size() &&
               countOf(screen, "prompt$") == 0;
    })) << "no frame after fg";
    EXPECT_TRUE(testing::eventually(10s, [&] { return tmux.query("#{cursor_flag}") == "0"; }))
        << "the cursor is shown over the frame";
    EXPECT_TRUE(testing::eventually(10s, viewHasKeyboard)) << modes();

    // One key, no Enter.
    ASSERT_TRUE(tmux.run("send-keys -t monitor q"));
    EXPECT_TRUE(testing::eventually(10s, [&] {
        screen = tmux.capture();
        return rowOf(screen, "prompt$") < screen.size();
    })) << "q did not end the monitor";
    ASSERT_TRUE(
        tmux.run("send-keys -t monitor " + shellQuoted("echo \"ended with $?\"") + " Enter"));
    EXPECT_TRUE(testing::eventually(
        10s, [&] { return rowOf(tmux.capture(), "ended with 0") < tmux.capture().size(); }));
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace orrelin::monitor
