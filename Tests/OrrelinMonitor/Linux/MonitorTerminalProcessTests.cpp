// Linux only: the monitor reads a fixture /proc and /sys tree through ORRELIN_SYSTEM_ROOT.
// --watch in a real terminal: the monitor runs in a tmux pane, and two captures of the pane show
// the frame redrawn in place (same rows, nothing scrolled or appended) with its figures changed;
// an interrupt then ends it with status 0 and the cursor shown again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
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

TEST(MonitorTerminalProcessTests, RedrawsTheFrameInPlaceUntilInterrupted) {
    TemporaryDirectory scratch;
    Tmux tmux(scratch.path());
    std::string command = "env -i TERM=xterm-256color TZ=UTC";
    for (const auto& [name, value] : testing::withSanitizerSettings(
             {{"ORRELIN_SYSTEM_ROOT",
               (fs::path(ORRELIN_FIXTURES_DIR) / "machine-monitor").string()},
              {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
              {"HOME", scratch.path().string()}})) {
        command += " " + name + "=" + shellQuoted(value);
    }
    command += " " + shellQuoted(ORRELIN_MONITOR_EXECUTABLE) + " --source direct --watch 1";
    // The shell stays after the monitor, as at a prompt, so that the terminal the monitor left
    // behind can be read; its own trap keeps it from ending on the interrupt meant for the
    // monitor (a trapped signal is reset to its default in the monitor, an ignored one is not).
    const std::string shell =
        "trap : INT; " + command + "; echo \"orrelin ended with status $?\"; exec sleep 60";
    ASSERT_TRUE(tmux.run("new-session -d -s monitor -x 80 -y 40 " +
                         shellQuoted("sh -c " + shellQuoted(shell))))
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
    // The terminal echoes the interrupt as "^C" before the shell's line.
    std::string ended;
    ASSERT_TRUE(testing::eventually(10s, [&] {
        for (const std::string& line : tmux.capture()) {
            if (line.find("orrelin ended") != std::string::npos) {
                ended = line;
            }
        }
        return !ended.empty();
    }));
    EXPECT_TRUE(ended.ends_with("orrelin ended with status 0")) << ended;
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "1") << "the cursor is shown again";
}

}  // namespace
}  // namespace orrelin::monitor
