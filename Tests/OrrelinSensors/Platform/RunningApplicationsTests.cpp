// Running instances: the process-table scan on a fixture tree (which processes count as the same
// application), then on the machine with a forked copy of this test program.
#include "OrrelinCore/Platform/RunningApplications.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "OrrelinSensors/TemporaryDirectory.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;
using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

std::vector<pid_t> identifiers(const std::vector<RunningApplication>& applications) {
    std::vector<pid_t> pids;
    for (const auto& application : applications) {
        pids.push_back(application.processIdentifier);
    }
    return pids;
}

// A process table whose "self" is process 100, running the file "helper".
class ProcessTableTests : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    fs::path proc = directory.path() / "proc";
    fs::path helper = directory.path() / "helper";
    fs::path other = directory.path() / "other";

    void SetUp() override {
        writeFile(helper, "helper");
        writeFile(other, "other");
        // The same file under a second name: as /proc shows a binary deleted or replaced since
        // the process started, the name differs but the file is the same.
        fs::create_hard_link(helper, directory.path() / "helper (deleted)");
        fs::create_directories(proc);
        fs::create_directory_symlink("100", proc / "self");
    }

    void process(const std::string& name, const std::optional<fs::path>& executable,
                 const std::optional<std::string>& uidLine) {
        fs::create_directories(proc / name);
        if (executable) {
            fs::create_symlink(*executable, proc / name / "exe");
        }
        if (uidLine) {
            writeFile(proc / name / "status",
                      "Name:\thelper\nState:\tS (sleeping)\n" + *uidLine + "\nGid:\t0\t0\t0\t0\n");
        }
    }
};

TEST_F(ProcessTableTests, ListsTheSameUsersProcessesOfTheSameFile) {
    const std::string mine = "Uid:\t1000\t1000\t1000\t1000";
    process("100", helper, mine);                                  // this process
    process("42", helper, mine);                                   // another instance
    process("7000", directory.path() / "helper (deleted)", mine);  // same file, other name
    process("300", other, mine);                                   // another program
    process("400", helper, "Uid:\t1001\t1001\t1001\t1001");        // another user
    process("401", helper, "Uid:\t1001\t1000\t1000\t1000");        // real user 1001 counts
    process("500", std::nullopt, mine);                            // exe unreadable
    process("501", directory.path() / "gone", mine);               // exe dangling
    process("600", helper, std::nullopt);                          // status unreadable
    process("601", helper, "Uid:");                                // status malformed
    process("abc", helper, mine);                                  // not a process
    process("0", helper, mine);
    EXPECT_EQ(identifiers(runningInstances(proc, 1000)), (std::vector<pid_t>{42, 100, 7000}));
    EXPECT_EQ(identifiers(runningInstances(proc, 1001)), (std::vector<pid_t>{400, 401}));
}

TEST_F(ProcessTableTests, FindsNothingWithoutItsOwnExecutable) {
    process("42", helper, "Uid:\t1000\t1000\t1000\t1000");
    EXPECT_TRUE(runningInstances(proc, 1000).empty());  // "self" names no process here
    EXPECT_TRUE(runningInstances(directory.path() / "missing", 1000).empty());
}

TEST(RunningApplicationsLiveTests, FindsAndTerminatesAForkedInstance) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    // The child runs this very executable as the same user.
    std::vector<pid_t> found;
    for (int attempt = 0; attempt < 200 && found.size() < 2; ++attempt) {
        found = identifiers(runningInstances());
        if (found.size() < 2) {
            usleep(10'000);
        }
    }
    EXPECT_NE(std::find(found.begin(), found.end(), getpid()), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), child), found.end());
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));

    EXPECT_TRUE(terminate({child}));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(terminate({child}));  // reaped: nothing left to ask
}

}  // namespace
}  // namespace orrelin::platform
