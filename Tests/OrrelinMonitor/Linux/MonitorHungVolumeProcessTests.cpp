// The built monitor beside a volume whose server is gone: a FUSE file system whose server never
// answers, mounted in a private mount namespace (the test holds the FUSE device open and reads
// nothing from it, so every request to that file system waits for good). A single snapshot still
// comes, without that volume, and a --watch still ends at once on SIGTERM, also in the middle of
// the sample that waits for it. Needs root, /dev/fuse and unshare; skipped without them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinMonitor/MonitorProcess.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/PrivateMounts.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORRELIN_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace orrelin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Mounts a FUSE file system on $0 whose server is this shell's descriptor 3, then runs the
// rest of the arguments with that descriptor still open: nobody ever reads the requests.
constexpr const char* kMountDeadServer =
    "exec 3<>/dev/fuse && "
    "mount -i -t fuse.sshfs -o fd=3,rootmode=40000,user_id=0,group_id=0 dead-server \"$0\" && "
    "exec \"$@\"";

class MonitorHungVolumeProcessTests : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(ORRELIN_TEST_ADDRESS_SANITIZER)
        // LeakSanitizer stops every thread at exit to look for leaks, and a thread that waits
        // in the dead file system cannot be stopped: the sanitized monitor would never end.
        GTEST_SKIP() << "a leak check at exit waits for the thread stuck in the dead mount";
#endif
        if (const std::string reason = reasonNoPrivateMounts(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        if (!fs::exists("/dev/fuse")) {
            GTEST_SKIP() << "no /dev/fuse: the kernel has no FUSE";
        }
        ASSERT_FALSE(scratch.path().empty());
        mountPoint = scratch.path() / "dead";
        fs::create_directory(mountPoint);
        fs::create_directory(scratch.path() / "home");
    }

    // The monitor with `arguments`, beside the dead mount.
    std::unique_ptr<MonitorChild> start(const std::vector<std::string>& arguments,
                                        const std::string& name) {
        std::vector<std::string> command{mountPoint.string(), ORRELIN_MONITOR_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<MonitorChild>(
            unshareProgram, inPrivateMounts(kMountDeadServer, command),
            Environment{{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                        {"HOME", (scratch.path() / "home").string()}},
            scratch.path() / name);
    }

    TemporaryDirectory scratch;
    fs::path mountPoint;
};

TEST_F(MonitorHungVolumeProcessTests, ASingleSnapshotComesWithoutTheVolumeThatDoesNotAnswer) {
    const auto started = std::chrono::steady_clock::now();
    auto monitor = start({"--json", "--source", "direct"}, "json");
    ASSERT_TRUE(monitor->started());
    const std::optional<int> status = monitor->waitForExit(30s);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(status, 0) << monitor->standardError();
    // One deadline for the dead volume, half a second between the two samples, the rest a
    // margin for a loaded machine: a deadline, not a speed goal.
    EXPECT_LT(took, 2s);
    const std::vector<std::string> lines = linesOf(monitor->standardOutput());
    ASSERT_EQ(lines.size(), 1u) << monitor->standardOutput();
    EXPECT_NE(lines[0].find("\"volumes\":[{"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(mountPoint.string()), std::string::npos) << lines[0];
}

TEST_F(MonitorHungVolumeProcessTests, AWatchEndsAtOnceOnSIGTERMAlsoMidSample) {
    struct Row {
        const char* when;
        std::chrono::milliseconds delay;  // from the start to SIGTERM
    };
    const Row rows[] = {
        // The first sample waits for the dead volume for a whole deadline from about now.
        {"in the first sample", 300ms},
        // Later frames no longer wait for it.
        {"between frames", 2500ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        auto monitor = start({"--watch", "1", "--source", "direct"},
                             "watch-" + std::to_string(&row - rows));
        ASSERT_TRUE(monitor->started());
        std::this_thread::sleep_for(row.delay);
        ASSERT_EQ(monitor->waitForExit(0ms), std::nullopt) << "ended before SIGTERM";
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(monitor->pid(), SIGTERM), 0);
        const std::optional<int> status = monitor->waitForExit(30s);
        const auto took = std::chrono::steady_clock::now() - signalled;
        EXPECT_EQ(status, 0) << monitor->standardError();
        EXPECT_LT(took, 500ms);
        EXPECT_EQ(monitor->standardError(), "");
    }
}

}  // namespace
}  // namespace orrelin::testing
