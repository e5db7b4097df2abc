// Linux only: a fixture /proc and /sys tree through ORRELIN_SYSTEM_ROOT.
// Where the monitor's output goes when it is not a terminal: a pipe whose reader has gone ends
// the monitor at once and quietly, as it ends any filter; a standard error that nobody reads
// changes nothing; and the characters of the view follow the locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinMonitor/MonitorProcess.hpp"
#include "Support/PrivateMounts.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Environment;
using testing::TemporaryDirectory;

Environment fixtureEnvironment(const fs::path& scratch) {
    return {{"ORRELIN_SYSTEM_ROOT", (fs::path(ORRELIN_FIXTURES_DIR) / "machine-monitor").string()},
            {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
            {"HOME", scratch.string()},
            {"TZ", "UTC"}};
}

// The monitor with one of its standard streams (`stream`: 1 or 2) the write end of a pipe; the
// other goes to the file `other`. The read end stays with the test.
class PipedMonitor {
public:
    // `pipeSize`: the pipe's capacity in bytes, when not the system's default.
    PipedMonitor(const std::vector<std::string>& arguments, const Environment& environment,
                 int stream, const fs::path& other, std::optional<int> pipeSize = std::nullopt) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        if (pipeSize && fcntl(ends[1], F_SETPIPE_SZ, *pipeSize) < 0) {
            close(ends[0]);
            close(ends[1]);
            return;
        }
        reader_ = ends[0];
        const auto pipe = testing::StandardStream::descriptor(ends[1]);
        const auto file = testing::StandardStream::file(other);
        monitor_ = std::make_unique<testing::ChildProcess>(
            ORRELIN_MONITOR_EXECUTABLE, arguments, testing::withSanitizerSettings(environment),
            stream == 1 ? pipe : file, stream == 1 ? file : pipe);
        close(ends[1]);
    }
    ~PipedMonitor() {
        closeReader();
        monitor_.reset();
    }
    PipedMonitor(const PipedMonitor&) = delete;
    PipedMonitor& operator=(const PipedMonitor&) = delete;

    [[nodiscard]] bool started() const { return monitor_ && monitor_->started(); }

    // Reads up to and including the first line feed; what was read.
    std::string readLine() {
        std::string line;
        char character = 0;
        while (line.find('\n') == std::string::npos && read(reader_, &character, 1) == 1) {
            line.push_back(character);
        }
        return line;
    }

    // Everything left in the pipe, once every writer has closed it.
    std::string readAll() {
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = read(reader_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

    [[nodiscard]] pid_t pid() const { return monitor_ ? monitor_->pid() : -1; }

    void closeReader() {
        if (reader_ >= 0) {
            close(reader_);
            reader_ = -1;
        }
    }

    // The exit status, or minus the signal that ended it; absent when it still ran at `timeout`.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout) {
        return monitor_ ? monitor_->waitForExit(timeout) : std::nullopt;
    }

private:
    int reader_ = -1;
    std::unique_ptr<testing::ChildProcess> monitor_;
};

// `orrelin --watch 0.2 --json | head -1`: once the reader has gone, the next frame cannot be
// written, and the monitor ends as a filter in a pipeline does, killed by SIGPIPE, saying nothing.
TEST(MonitorOutputProcessTests, EndsQuietlyWhenTheReaderOfItsOutputHasGone) {
    TemporaryDirectory scratch;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--source", "direct", "--watch", "0.2", "--json"},
          std::vector<std::string>{"--source", "direct", "--watch", "0.2"}}) {
        SCOPED_TRACE(arguments.back());
        Environment environment = fixtureEnvironment(scratch.path());
        const fs::path error = scratch.path() / "error";
        PipedMonitor monitor(arguments, environment, 1, error);
        ASSERT_TRUE(monitor.started());
        EXPECT_FALSE(monitor.readLine().empty());
        monitor.closeReader();
        EXPECT_EQ(monitor.waitForExit(10s), -SIGPIPE) << "still sampling for no one";
        EXPECT_EQ(fs::file_size(error), 0u) << testing::readFile(error);
    }
}

// `orrelin --json --watch 0.2 | (sleep 30)`: a reader that never reads fills the pipe and the
// next line waits for room; SIGTERM then ends the monitor within its grace, with status 0, and
// the line it gave up is not half in the pipe: what the reader finds is whole lines only.
TEST(MonitorOutputProcessTests, SIGTERMEndsAWriteThatWaitsForAReaderWhoDoesNotRead) {
    TemporaryDirectory scratch;
    const fs::path error = scratch.path() / "error";
    // A pipe of four pages holds a line or two, so the monitor waits soon.
    PipedMonitor monitor({"--source", "direct", "--watch", "0.2", "--json"},
                         fixtureEnvironment(scratch.path()), 1, error, 16384);
    ASSERT_TRUE(monitor.started());
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(monitor.waitForExit(0ms), std::nullopt) << testing::readFile(error);
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(monitor.pid(), SIGTERM), 0);
    const std::optional<int> status = monitor.waitForExit(10s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(status, 0) << testing::readFile(error);
    EXPECT_LT(took, 1500ms);
    const std::string text = monitor.readAll();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text;
    for (const std::string& line : testing::linesOf(text)) {
        EXPECT_TRUE(line.starts_with("{\"timestamp\":") && line.ends_with("}")) << line;
    }
    EXPECT_EQ(fs::file_size(error), 0u) << testing::readFile(error);
}

// A line larger than the whole pipe (one page, and a line of over 4 KiB) can only go in parts,
// as the reader makes room; a reader that never reads then holds part of it, but the monitor
// never waits in a write: SIGTERM still ends it within its grace, with status 0.
TEST(MonitorOutputProcessTests, SIGTERMEndsALineLargerThanThePipe) {
    TemporaryDirectory scratch;
    const fs::path error = scratch.path() / "error";
    PipedMonitor monitor({"--source", "direct", "--watch", "0.2", "--json", "--processes", "20"},
                         fixtureEnvironment(scratch.path()), 1, error, 4096);
    ASSERT_TRUE(monitor.started());
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(monitor.waitForExit(0ms), std::nullopt) << testing::readFile(error);
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(monitor.pid(), SIGTERM), 0);
    const std::optional<int> status = monitor.waitForExit(10s);
    EXPECT_EQ(status, 0) << testing::readFile(error);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1500ms);
    const std::string text = monitor.readAll();
    EXPECT_GT(text.size(), 4096u - 512u) << "the line was not larger than the pipe: " << text;
}

// Standard output a file on a full file system (a tmpfs of two pages, in a private mount
// namespace): the run ends with status 1 and one line, and the file ends with a whole line, the
// one that did not fit cut off again. Needs root and unshare; skipped without them.
TEST(MonitorOutputProcessTests, AFullFileSystemLeavesNoHalfLineInTheFile) {
    if (const std::string reason = testing::reasonNoPrivateMounts(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    TemporaryDirectory scratch;
    const std::string script =
        "S=\"$1\"; shift; mkdir -p \"$S/full\" && mount -t tmpfs -o size=8k full \"$S/full\" && "
        "{ \"$@\" > \"$S/full/out\"; status=$?; cp \"$S/full/out\" \"$S/copy\"; exit $status; }";
    Environment environment = fixtureEnvironment(scratch.path());
    environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
    testing::MonitorChild monitor(
        testing::unshareProgram,
        testing::inPrivateMounts(script, {"sh", scratch.path().string(), ORRELIN_MONITOR_EXECUTABLE,
                                          "--source", "direct", "--json", "--watch", "0.1",
                                          "--count", "1000"}),
        environment, scratch.path() / "full");
    ASSERT_TRUE(monitor.started());
    ASSERT_EQ(monitor.waitForExit(60s), 1) << monitor.standardError();
    EXPECT_EQ(testing::linesOf(monitor.standardError()).size(), 1u) << monitor.standardError();
    const std::string text = testing::readFile(scratch.path() / "copy");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text.size() << " bytes";
    for (const std::string& line : testing::linesOf(text)) {
        EXPECT_TRUE(line.starts_with("{\"timestamp\":") && line.ends_with("}")) << line;
    }
}

// A refusal written to a standard error whose reader has gone is let go: the exit status is
// still the refusal's, not a death by SIGPIPE.
TEST(MonitorOutputProcessTests, LetsAMessageThatCannotBeWrittenGo) {
    TemporaryDirectory scratch;
    PipedMonitor monitor({"--watch", "--count", "0"}, fixtureEnvironment(scratch.path()), 2,
                         scratch.path() / "output");
    ASSERT_TRUE(monitor.started());
    monitor.closeReader();
    EXPECT_EQ(monitor.waitForExit(10s), 2);
}

// The view's own characters (bars, separators, the degree sign, the ellipsis) are UTF-8 only
// when the locale says so; otherwise every byte is plain ASCII.
TEST(MonitorOutputProcessTests, DrawsPlainASCIIOutsideAUTF8Locale) {
    TemporaryDirectory scratch;
    struct Row {
        Environment locale;
        bool utf8;
    };
    const std::vector<Row> rows{
        {{}, false},
        {{{"LANG", "C"}}, false},
        {{{"LANG", "C.UTF-8"}}, true},
        {{{"LANG", "de_DE.utf8"}}, true},
        {{{"LANG", "C.UTF-8"}, {"LC_ALL", "POSIX"}}, false},
        {{{"LANG", "C"}, {"LC_CTYPE", "en_US.UTF-8"}}, true},
    };
    for (const Row& row : rows) {
        std::string name;
        for (const auto& [variable, value] : row.locale) {
            name += variable + "=" + value + " ";
        }
        SCOPED_TRACE(name);
        Environment environment = fixtureEnvironment(scratch.path());
        environment.insert(row.locale.begin(), row.locale.end());
        const auto result =
            testing::runMonitor({"--source", "direct"}, environment, scratch.path());
        ASSERT_EQ(result.status, 0) << result.error;
        bool ascii = true;
        for (const char byte : result.output) {
            ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
        }
        EXPECT_EQ(ascii, !row.utf8) << result.output;
        EXPECT_NE(result.output.find(row.utf8 ? "CPU 59°C · GPU 47°C" : "CPU 59 C | GPU 47 C"),
                  std::string::npos)
            << result.output;
    }
}

}  // namespace
}  // namespace orrelin::monitor
