// The built monitor writing a Prometheus file as root while another user, who owns a folder
// above the target, swaps the target's folder for a symbolic link to a folder of theirs choosing
// in a tight loop: root's file and its temporaries are only ever created in the real folder.
// Needs root and setpriv (util-linux) to act as the other user; skipped without them. And a
// folder the monitor's user cannot write is refused before the first frame, not on every frame.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinMonitor/MonitorProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t otherUser = 65534;
constexpr const char* setprivProgram = "/usr/bin/setpriv";

// The other user's loop, in the folder it owns: the real folder moved aside, a link to the
// decoy in its place, then back again, as fast as it goes.
constexpr const char* kSwapLoop =
    "cd \"$0\" || exit 1; "
    "while :; do mv textfiles real && ln -s \"$1\" textfiles && rm textfiles && "
    "mv real textfiles; done";

ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(MonitorPrometheusFolderProcessTests, NoFileIsEverCreatedOutsideTheRealFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    if (!fs::exists(setprivProgram)) {
        GTEST_SKIP() << "no " << setprivProgram << " (util-linux)";
    }
    TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::permissions(scratch.path(), static_cast<fs::perms>(0755));  // the other user goes in
    const fs::path attacker = scratch.path() / "attacker";
    const fs::path real = attacker / "textfiles";
    const fs::path decoy = scratch.path() / "decoy";  // a folder only root may write, as /etc
    fs::create_directories(real);
    fs::create_directories(decoy);
    ASSERT_EQ(::chown(attacker.c_str(), otherUser, otherUser), 0);
    const ino_t realFolder = inodeOf(real);
    const fs::path target = real / "orrelin.prom";
    const std::vector<std::string> arguments = {"--prometheus", target.string(), "--watch",
                                                "0.1",          "--source",      "direct"};
    const Environment environment{{"HOME", scratch.path().string()}};

    // One run writes before the swapping starts and goes on through it; more start meanwhile,
    // and either write into the real folder, wherever it has been moved, or refuse to start.
    MonitorChild running(ORRELIN_MONITOR_EXECUTABLE, arguments, environment,
                         scratch.path() / "running");
    ASSERT_TRUE(eventually(10s, [&] { return fs::exists(target); }));
    ChildProcess swapping(setprivProgram,
                          {"--reuid", std::to_string(otherUser), "--regid",
                           std::to_string(otherUser), "--clear-groups", "/bin/sh", "-c", kSwapLoop,
                           attacker.string(), decoy.string()},
                          {{"PATH", "/usr/bin:/bin"}}, scratch.path() / "swapping");
    ASSERT_TRUE(swapping.started());
    std::vector<std::unique_ptr<MonitorChild>> starting;
    for (int run = 0; run < 10; ++run) {
        std::this_thread::sleep_for(150ms);
        starting.push_back(std::make_unique<MonitorChild>(
            ORRELIN_MONITOR_EXECUTABLE, arguments, environment,
            scratch.path() / ("starting-" + std::to_string(run))));
    }
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(swapping.waitForExit(0ms), std::nullopt) << swapping.standardError();
    for (auto& monitor : starting) {
        kill(monitor->pid(), SIGTERM);
        const std::optional<int> status = monitor->waitForExit(30s);
        // Refused at the start (2: a link where the folder was), or ran until stopped (0, or 1
        // when another run starting removed the temporary of its last frame as a leftover).
        EXPECT_TRUE(status == 0 || status == 1 || status == 2) << monitor->standardError();
    }
    kill(running.pid(), SIGTERM);
    EXPECT_EQ(running.waitForExit(30s), 0) << running.standardError();
    kill(swapping.pid(), SIGKILL);
    static_cast<void>(swapping.waitForExit(30s));

    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "orrelin.prom" || name.starts_with(".orrelin.prom.")) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(inodeOf(entry.path().parent_path()), realFolder);
            ++written;
        }
    }
    EXPECT_EQ(written, 1);  // the file itself; no temporary left behind
    EXPECT_TRUE(fs::is_empty(decoy));
}

TEST(MonitorPrometheusFolderProcessTests, AFolderItsUserCannotWriteIsRefusedAtTheStart) {
    TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
    const fs::path folder = scratch.path() / "textfiles";
    fs::create_directories(folder);
    const fs::path target = folder / "orrelin.prom";
    const std::vector<std::string> arguments = {"--prometheus", target.string(), "--watch", "15",
                                                "--source", "direct"};
    const Environment environment{{"HOME", scratch.path().string()}, {"PATH", "/usr/bin:/bin"}};
    // Root may write anywhere, so root runs the monitor as another user (from a copy that user
    // can reach) in a folder only root may write, as Debian's textfile folder is; anyone else
    // runs it in a folder of their own without write permission.
    std::unique_ptr<ChildProcess> monitor;
    if (geteuid() == 0) {
        if (!fs::exists(setprivProgram)) {
            GTEST_SKIP() << "no " << setprivProgram << " (util-linux)";
        }
        const fs::path copy = scratch.path() / "orrelin";
        fs::copy_file(ORRELIN_MONITOR_EXECUTABLE, copy);
        std::vector<std::string> asOtherUser = {"--reuid", std::to_string(otherUser), "--regid",
                                                std::to_string(otherUser), "--clear-groups",
                                                copy.string()};
        asOtherUser.insert(asOtherUser.end(), arguments.begin(), arguments.end());
        monitor = std::make_unique<MonitorChild>(setprivProgram, asOtherUser, environment,
                                                 scratch.path() / "refused");
    } else {
        fs::permissions(folder, static_cast<fs::perms>(0555));
        monitor = std::make_unique<MonitorChild>(ORRELIN_MONITOR_EXECUTABLE, arguments,
                                                 environment, scratch.path() / "refused");
    }
    EXPECT_EQ(monitor->waitForExit(30s), 2);
    EXPECT_EQ(monitor->standardError(), "orrelin: --prometheus: cannot write in " +
                                            folder.string() + ": Permission denied\n");
    EXPECT_TRUE(fs::is_empty(folder));
    fs::permissions(folder, static_cast<fs::perms>(0755));
}

}  // namespace
}  // namespace orrelin::testing
