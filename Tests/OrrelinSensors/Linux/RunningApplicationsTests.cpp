// Running instances: where the instance lock lives, then the lock itself between this test
// program and forked copies of it, which claim, find, terminate and outlive one another.
#include "OrrelinSensors/RunningApplications.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Support/TemporaryDirectory.hpp"
#include "Support/FakeEnvironment.hpp"

namespace orrelin::sensors {
namespace {

namespace fs = std::filesystem;
using orrelin::testing::readFile;
using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

TEST(InstanceLockFileTests, LivesInTheUsersRuntimeDirectory) {
    using Variables = testing::FakeEnvironment::Variables;
    struct Row {
        const char* name;
        Variables variables;  // XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME
        std::string identifier;
        std::optional<fs::path> expected;
    };
    const Row rows[] = {
        {"runtime directory",
         {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}},
         "kelbo.orrelin.sensors",
         "/run/user/1000/kelbo.orrelin.sensors.lock"},
        {"relative runtime directory passed over",
         {{"XDG_RUNTIME_DIR", "run"}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}},
         "kelbo.orrelin.sensors",
         "/c/kelbo.orrelin.sensors.lock"},
        {"empty runtime directory passed over",
         {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", std::nullopt}, {"HOME", "/"}},
         "kelbo.orrelin.sensors",
         "/.cache/kelbo.orrelin.sensors.lock"},
        {"nowhere",
         {{"XDG_RUNTIME_DIR", std::nullopt}, {"XDG_CACHE_HOME", std::nullopt}, {"HOME", "~"}},
         "kelbo.orrelin.sensors",
         std::nullopt},
        {"no identifier",
         {{"XDG_RUNTIME_DIR", "/r"}, {"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}},
         "",
         "/r/.lock"},
        {"an identifier that names a path",
         {{"XDG_RUNTIME_DIR", "/r"}, {"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}},
         "../kelbo",
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testing::FakeEnvironment environment(row.variables);
        EXPECT_EQ(instanceLockFile(row.identifier), row.expected);
    }
}

// A forked copy of this test program that runs `body` and reports its result as exit status
// 0 (true) or 1 (false); it is killed and reaped when the object goes, if still running.
class Child {
public:
    explicit Child(const std::function<bool()>& body) {
        pid_ = fork();
        if (pid_ == 0) {
            _exit(body() ? 0 : 1);
        }
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }

    // The raw wait status.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Claims in a child and sleeps there until killed; returns once the claim was made. The pipe
// carries the child's claim result.
std::unique_ptr<Child> holder(const fs::path& lockFile, InstanceClaim& result) {
    int ready[2];
    if (pipe(ready) != 0) {
        return nullptr;
    }
    auto child = std::make_unique<Child>([&] {
        close(ready[0]);
        const auto claim = static_cast<char>(claimInstance(lockFile));
        if (::write(ready[1], &claim, 1) != 1) {
            return false;
        }
        for (;;) {
            pause();
        }
    });
    close(ready[1]);
    char claim = -1;
    if (::read(ready[0], &claim, 1) == 1) {
        result = static_cast<InstanceClaim>(claim);
    }
    close(ready[0]);
    return child;
}

TEST(RunningApplicationsTests, TheHolderOfTheLockIsTheRunningInstance) {
    TemporaryDirectory directory;
    const fs::path lockFile = directory.path() / "runtime" / "kelbo.orrelin.sensors.lock";
    EXPECT_TRUE(runningInstances(lockFile).empty());  // never ran: no file

    InstanceClaim claimed = InstanceClaim::unavailable;
    auto first = holder(lockFile, claimed);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(claimed, InstanceClaim::claimed);  // the missing directory was created
    EXPECT_EQ(runningInstances(lockFile), (std::vector<RunningApplication>{{first->pid()}}));

    // Another process cannot claim it, at once and without waiting for it.
    Child second([&] { return claimInstance(lockFile) == InstanceClaim::heldByOther; });
    EXPECT_EQ(second.wait(), 0);

    EXPECT_TRUE(terminate({first->pid()}));
    const int status = first->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Once the holder has ended, its lock is gone with it: the file left over names no instance.
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_TRUE(runningInstances(lockFile).empty());
    EXPECT_FALSE(terminate({first->pid()}));  // reaped: nothing left to ask
}

TEST(RunningApplicationsTests, AKilledHolderLeavesNoClaimBehind) {
    TemporaryDirectory directory;
    const fs::path lockFile = directory.path() / "kelbo.orrelin.sensors.lock";
    InstanceClaim claimed = InstanceClaim::unavailable;
    auto first = holder(lockFile, claimed);
    ASSERT_EQ(claimed, InstanceClaim::claimed);
    kill(first->pid(), SIGKILL);
    first->wait();
    Child next([&] {
        return claimInstance(lockFile) == InstanceClaim::claimed &&
               runningInstances(lockFile) == std::vector<RunningApplication>{{getpid()}};
    });
    EXPECT_EQ(next.wait(), 0);
}

TEST(RunningApplicationsTests, LookingForInstancesKeepsTheProcesssOwnClaim) {
    TemporaryDirectory directory;
    const fs::path lockFile = directory.path() / "kelbo.orrelin.sensors.lock";
    // In a child, so that this test program holds no lock after the test.
    Child claimer([&] {
        if (claimInstance(lockFile) != InstanceClaim::claimed) {
            return false;
        }
        // Asking (which must not open and close the file: that would drop a POSIX lock) and
        // claiming again both leave the claim in place.
        for (int round = 0; round < 3; ++round) {
            if (runningInstances(lockFile) != std::vector<RunningApplication>{{getpid()}} ||
                claimInstance(lockFile) != InstanceClaim::claimed) {
                return false;
            }
        }
        Child other([&] { return claimInstance(lockFile) == InstanceClaim::heldByOther; });
        return other.wait() == 0;
    });
    EXPECT_EQ(claimer.wait(), 0);
}

TEST(RunningApplicationsTests, ALockFileThatCannotBeHeldIsUnavailable) {
    TemporaryDirectory directory;
    struct Row {
        const char* name;
        std::function<fs::path(const fs::path& root)> prepare;  // returns the lock file
    };
    const Row rows[] = {
        {"a symbolic link planted under the name",
         [](const fs::path& root) {
             writeFile(root / "target", "untouched");
             fs::create_symlink(root / "target", root / "kelbo.orrelin.sensors.lock");
             return root / "kelbo.orrelin.sensors.lock";
         }},
        {"a directory under the name",
         [](const fs::path& root) {
             fs::create_directories(root / "kelbo.orrelin.sensors.lock");
             return root / "kelbo.orrelin.sensors.lock";
         }},
        {"a file where the directory should be",
         [](const fs::path& root) {
             writeFile(root / "runtime", "");
             return root / "runtime" / "kelbo.orrelin.sensors.lock";
         }},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path root = directory.path() / std::to_string(index++);
        fs::create_directories(root);
        const fs::path lockFile = row.prepare(root);
        Child child([&] { return claimInstance(lockFile) == InstanceClaim::unavailable; });
        EXPECT_EQ(child.wait(), 0);
        EXPECT_TRUE(runningInstances(lockFile).empty());
    }
    EXPECT_EQ(readFile(directory.path() / "0" / "target"), "untouched");
}

}  // namespace
}  // namespace orrelin::sensors
