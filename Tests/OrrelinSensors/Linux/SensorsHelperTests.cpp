// The built helper as a real process on Linux: each test runs private copies of the executable in
// a temporary home, runtime and configuration directory, with the simulated SMC of the example
// image, and watches the feed file (through inotify), the instance lock, the autostart entry,
// the output and the exit status, through signals, upgrades, kills and file-system faults. What
// every system shares is checked in ../SensorsHelperProcessTests.cpp.
#include "OrrelinSensors/SensorsHelper.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinSensors/Bundle.hpp"
#include "OrrelinSensors/HelperProcessTimes.hpp"
#include "OrrelinSensors/Linux/HelperInstallation.hpp"
#include "OrrelinSensors/LoginItem.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/HelperProcess.hpp"

#ifndef ORRELIN_SENSORS_EXECUTABLE
#error "the tests run the built helper, whose path ORRELIN_SENSORS_EXECUTABLE names"
#endif

namespace orrelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orrelin::testing::eventually;
using orrelin::testing::readFile;
using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

using orrelin::testing::helperExitTime;
using orrelin::testing::helperStartTime;
using orrelin::testing::helperTickTime;

// The processes that run `file` (the same file, whatever its name reads now).
std::vector<pid_t> processesRunning(const fs::path& file) {
    std::vector<pid_t> pids;
    struct stat wanted {};
    if (stat(file.c_str(), &wanted) != 0) {
        return pids;
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        struct stat running {};
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            stat((entry.path() / "exe").c_str(), &running) == 0 &&
            running.st_dev == wanted.st_dev && running.st_ino == wanted.st_ino) {
            pids.push_back(std::stoi(name));
        }
    }
    return pids;
}

using Process = orrelin::testing::ChildProcess;

// One user's world for a helper: a home, a runtime and a configuration directory, and a private
// copy of the helper executable. The single-instance rule meets helpers at a lock in the runtime
// directory, so a sandbox's helper never meets one of another test or of the developer.
struct Sandbox {
    fs::path home;
    fs::path runtime;
    fs::path config;
    fs::path executable;

    Sandbox(const fs::path& root, const std::string& bundleFolder = "bin")
        : home(root / "home"),
          runtime(root / "run"),
          config(root / "config"),
          executable(root / bundleFolder / "OrrelinSensors") {
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::create_directories(executable.parent_path());
        fs::copy_file(ORRELIN_SENSORS_EXECUTABLE, executable);
    }

    [[nodiscard]] fs::path container() const { return runtime / "group.kelbo.orrelin"; }
    [[nodiscard]] fs::path instanceLock() const { return runtime / "kelbo.orrelin.sensors.lock"; }
    [[nodiscard]] fs::path feed() const { return container() / "sensors.json"; }
    [[nodiscard]] fs::path autostartEntry() const {
        return config / "autostart" / "kelbo.orrelin.sensors.desktop";
    }

    [[nodiscard]] std::map<std::string, std::string> environment() const {
        return testing::helperEnvironment(home, runtime, config);
    }
};

class SensorsHelperTests : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    std::unique_ptr<Sandbox> sandbox;

    void SetUp() override {
        ASSERT_FALSE(directory.path().empty());
        sandbox = std::make_unique<Sandbox>(directory.path() / "main");
    }

    void TearDown() override {
        // Helpers started outside this test's own children (through a desktop launcher).
        for (const auto& executable : executables_) {
            for (pid_t pid : processesRunning(executable)) {
                kill(pid, SIGKILL);
            }
        }
        processes_.clear();
    }

    Process& launch(const Sandbox& box, const std::vector<std::string>& arguments = {},
                    std::optional<std::map<std::string, std::string>> environment = {}) {
        return launchProgram(box.executable, arguments, environment.value_or(box.environment()));
    }

    Process& launchProgram(const fs::path& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
        executables_.insert(program);
        const fs::path stem = directory.path() / ("process-" + std::to_string(processes_.size()));
        processes_.push_back(std::make_unique<Process>(program, arguments, environment, stem));
        EXPECT_TRUE(processes_.back()->started());
        return *processes_.back();
    }

    // A running helper whose first feed exists.
    Process& startHelper(const Sandbox& box) {
        Process& helper = launch(box);
        EXPECT_TRUE(eventually(helperStartTime, [&] { return fs::exists(box.feed()); }))
            << helper.standardError();
        return helper;
    }

    // Runs "--quit" with the same executable and expects `helper` to end with status 0.
    void quit(const Sandbox& box, Process& helper) {
        Process& quitting = launch(box, {"--quit"});
        EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
        EXPECT_EQ(quitting.standardOutput(), "");
        EXPECT_EQ(quitting.standardError(), "");
        EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
    }

private:
    std::vector<std::unique_ptr<Process>> processes_;
    std::set<fs::path> executables_;
};

std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        found.push_back(fs::relative(entry->path(), root).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

TEST_F(SensorsHelperTests, PublishesAtStartThenOnEveryTickOnlyByRenaming) {
    // Watch the container from before the first write for everything that changes a name or
    // its content (not the test's own reads).
    fs::create_directories(sandbox->container());
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, sandbox->container().c_str(),
                                IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE),
              0);

    Process& helper = startHelper(*sandbox);  // the first tick is 2 s away
    const auto first = SensorFeedStore::read(sandbox->feed());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->helperVersion, mainBundle().shortVersion.value_or("dev"));
    std::optional<SensorFeed> later;
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        later = SensorFeedStore::read(sandbox->feed());
        return later && later->timestamp > first->timestamp;
    }));
    quit(*sandbox, helper);
    EXPECT_EQ(helper.standardError(), "");

    // The name "sensors.json" only ever appeared by a rename onto it, so no reader (nor a kill
    // in the middle of a write) can meet a part of a document. Every other name was written
    // and closed before it was renamed, and nothing else is left.
    std::map<std::string, std::vector<std::uint32_t>> events;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t size; (size = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            events[event->len ? event->name : ""].push_back(event->mask);
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    ASSERT_GE(events["sensors.json"].size(), 2u);
    for (std::uint32_t mask : events["sensors.json"]) {
        EXPECT_EQ(mask, IN_MOVED_TO);
    }
    for (const auto& [name, masks] : events) {
        if (name == "sensors.json") {
            continue;
        }
        SCOPED_TRACE(name);
        ASSERT_FALSE(masks.empty());
        EXPECT_EQ(masks.front(), IN_CREATE);
        EXPECT_EQ(masks.back(), IN_MOVED_FROM);
        EXPECT_EQ(masks[masks.size() - 2], IN_CLOSE_WRITE);
    }
    EXPECT_EQ(filesBelow(sandbox->container()), std::vector<std::string>{"sensors.json"});
    // A helper outside an application bundle never registers itself at login.
    EXPECT_FALSE(fs::exists(sandbox->config));
}

TEST_F(SensorsHelperTests, EndsCleanlyOnTerminationSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const Sandbox box(directory.path() / ("signal" + std::to_string(signal)));
        Process& helper = startHelper(box);
        ASSERT_EQ(kill(helper.pid(), signal), 0);
        EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
        EXPECT_EQ(helper.standardOutput() + helper.standardError(), "");
    }
}

TEST_F(SensorsHelperTests, ASecondHelperLeavesAtOnceWithoutWriting) {
    Process& first = startHelper(*sandbox);
    // Run from an application bundle, the second one would register its login item at start.
    const Sandbox bundled(directory.path() / "bundled", "Orrelin Sensors.app");
    Process& second = launchProgram(bundled.executable, {"-v"}, sandbox->environment());
    EXPECT_EQ(second.waitForExit(helperStartTime), 0);
    EXPECT_EQ(second.standardOutput() + second.standardError(), "");
    EXPECT_FALSE(fs::exists(sandbox->config));
    EXPECT_EQ(first.waitForExit(0ms), std::nullopt);  // the first one runs on
}

TEST_F(SensorsHelperTests, FindsARunningHelperByWhatItIsNotByItsFile) {
    // An upgrade replaces the executable by renaming a new file over it, so the running helper's
    // file no longer has a name; a copy started from elsewhere is another file altogether. Each
    // of them is still the running helper for the next start and for "--quit".
    struct Row {
        const char* name;
        std::function<fs::path(const Sandbox& box)> nextExecutable;  // after the helper started
    };
    const Row rows[] = {
        {"a copy started from another path",
         [](const Sandbox& box) {
             const fs::path copy = box.home / "elsewhere" / "OrrelinSensors";
             fs::create_directories(copy.parent_path());
             fs::copy_file(box.executable, copy);
             return copy;
         }},
        {"the executable replaced by rename",
         [](const Sandbox& box) {
             const fs::path upgrade = box.executable.string() + ".new";
             fs::copy_file(box.executable, upgrade);
             fs::rename(upgrade, box.executable);
             return box.executable;
         }},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Sandbox box(directory.path() / ("identity" + std::to_string(index++)));
        Process& helper = startHelper(box);
        const fs::path next = row.nextExecutable(box);
        // The running helper's file is no longer the one at `next`.
        ASSERT_TRUE(processesRunning(next).empty());

        Process& second = launchProgram(next, {}, box.environment());
        EXPECT_EQ(second.waitForExit(helperStartTime), 0);
        EXPECT_EQ(second.standardOutput() + second.standardError(), "");
        EXPECT_EQ(helper.waitForExit(0ms), std::nullopt);

        Process& quitting = launchProgram(next, {"--quit"}, box.environment());
        EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
        EXPECT_EQ(quitting.standardOutput() + quitting.standardError(), "");
        EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
        // Its claim ended with it: the next start runs.
        Process& after = launchProgram(next, {}, box.environment());
        EXPECT_EQ(after.waitForExit(helperStartTime), std::nullopt);
    }
}

TEST_F(SensorsHelperTests, ChangesTheLoginItemOnRequest) {
    const std::string bundlePath = sandbox->executable.parent_path().string();
    struct Row {
        std::vector<std::string> arguments;
        std::string output;
        bool registered;  // afterwards
    };
    const Row rows[] = {
        {{"--login-item=on"}, "Launch at login enabled for " + bundlePath + "\n", true},
        {{"--login-item=on"}, "Launch at login enabled for " + bundlePath + "\n", true},
        {{"--login-item=ON"}, "Launch at login disabled for " + bundlePath + "\n", false},
        {{"--login-item=off"}, "Launch at login disabled for " + bundlePath + "\n", false},
        {{"--quit", "--login-item=on"}, "Launch at login enabled for " + bundlePath + "\n", true},
        {{"--login-item=", "--login-item=on"},
         "Launch at login disabled for " + bundlePath + "\n",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        Process& change = launch(*sandbox, row.arguments);
        EXPECT_EQ(change.waitForExit(helperExitTime), 0);
        EXPECT_EQ(change.standardOutput(), row.output);
        EXPECT_EQ(change.standardError(), "");
        EXPECT_EQ(fs::exists(sandbox->autostartEntry()), row.registered);
    }
    EXPECT_FALSE(fs::exists(sandbox->container()));  // no command published anything
}

TEST_F(SensorsHelperTests, AFailedLoginItemChangeIsDescribedOnStandardError) {
    writeFile(sandbox->config, "a file where the configuration directory should be");
    const fs::path autostart = sandbox->config / "autostart";
    Process& change = launch(*sandbox, {"--login-item=on"});
    EXPECT_EQ(change.waitForExit(helperExitTime), 1);
    EXPECT_EQ(change.standardOutput(), "");
    EXPECT_EQ(change.standardError(), "Could not create the autostart directory " +
                                          autostart.string() + ": Not a directory\n");
}

TEST_F(SensorsHelperTests, WithoutAContainerItSaysSoAndExits) {
    // Even from an application bundle nothing else happens: no login item, no feed.
    const Sandbox bundled(directory.path() / "bundled", "Orrelin Sensors.app");
    auto environment = bundled.environment();
    environment.erase("HOME");
    environment.erase("XDG_RUNTIME_DIR");
    Process& helper = launch(bundled, {}, environment);
    EXPECT_EQ(helper.waitForExit(helperExitTime), 1);
    EXPECT_EQ(helper.standardOutput(), "");
    EXPECT_EQ(helper.standardError(), "No App Group container for group.kelbo.orrelin\n");
    EXPECT_FALSE(fs::exists(bundled.config));
}

TEST_F(SensorsHelperTests, KeepsRunningWhileWritesFail) {
    struct Row {
        const char* name;
        std::function<bool(const fs::path& container)> prepare;  // false: cannot be set up
        std::vector<std::string> left;  // what the runtime directory holds afterwards
    };
    const Row rows[] = {
        {"read-only container",
         [](const fs::path& container) {
             fs::create_directories(container);
             fs::permissions(container, fs::perms::owner_read | fs::perms::owner_exec);
             // A privileged user writes anyway; then this row shows nothing.
             const int probe = ::open((container / "probe").c_str(), O_CREAT | O_WRONLY, 0600);
             if (probe >= 0) {
                 ::close(probe);
                 fs::remove(container / "probe");
                 return false;
             }
             return true;
         },
         {"group.kelbo.orrelin", "kelbo.orrelin.sensors.lock"}},
        {"a directory in the feed's place",
         [](const fs::path& container) {
             writeFile(container / "sensors.json" / "keep", "");
             return true;
         },
         {"group.kelbo.orrelin", "group.kelbo.orrelin/sensors.json",
          "group.kelbo.orrelin/sensors.json/keep", "kelbo.orrelin.sensors.lock"}},
        {"a file in the container's place",
         [](const fs::path& container) {
             writeFile(container, "");
             return true;
         },
         {"group.kelbo.orrelin", "kelbo.orrelin.sensors.lock"}},
    };
    // The rows run side by side, each with its own helper, to wait for one tick only.
    struct Run {
        const Row* row;
        std::unique_ptr<Sandbox> box;
        Process* helper;
    };
    std::vector<Run> runs;
    int index = 0;
    for (const Row& row : rows) {
        auto box = std::make_unique<Sandbox>(directory.path() / ("row" + std::to_string(index++)));
        if (!row.prepare(box->container())) {
            std::cout << "[ NOTE     ] " << row.name << ": not applicable for this user\n";
            continue;
        }
        Process& helper = launch(*box);
        runs.push_back({&row, std::move(box), &helper});
    }
    ASSERT_FALSE(runs.empty());
    for (Run& run : runs) {
        SCOPED_TRACE(run.row->name);
        // One line at start and one per tick: wait for the first tick's.
        EXPECT_TRUE(eventually(helperTickTime,
                               [&] { return lines(run.helper->standardError()).size() >= 2; }));
        EXPECT_EQ(run.helper->waitForExit(0ms), std::nullopt);  // still running
    }
    for (Run& run : runs) {
        SCOPED_TRACE(run.row->name);
        quit(*run.box, *run.helper);
        const auto reported = lines(run.helper->standardError());
        EXPECT_EQ(reported.size(), 2u);
        const std::string prefix = "Could not write " + run.box->feed().string() + ": ";
        for (const std::string& line : reported) {
            EXPECT_TRUE(line.starts_with(prefix)) << line;
            EXPECT_GT(line.size(), prefix.size()) << "no description";
        }
        // No temporary file is left behind by the failed writes.
        fs::permissions(run.box->container(), fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(filesBelow(run.box->runtime), run.row->left);
    }
}

TEST_F(SensorsHelperTests, RegistersItsLoginItemWhenRunFromAnApplicationBundle) {
    struct Row {
        const char* name;
        std::optional<std::string> entryBefore;
        bool keepsEntry;  // an enabled entry is left alone
    };
    const Row rows[] = {
        {"no entry", std::nullopt, false},
        {"an entry the user hid", "[Desktop Entry]\nExec=/old\nHidden=true\n", false},
        {"an enabled entry", "[Desktop Entry]\nExec=/elsewhere\n", true},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Sandbox bundled(directory.path() / ("bundle" + std::to_string(index++)),
                              "Orrelin Sensors.app");
        if (row.entryBefore) {
            writeFile(bundled.autostartEntry(), *row.entryBefore);
        }
        startHelper(bundled);
        const sensors::LoginItemService service("kelbo.orrelin.sensors", bundled.executable,
                                                bundled.config / "autostart");
        EXPECT_EQ(service.status(), sensors::LoginItemStatus::enabled);
        const std::string entry = readFile(bundled.autostartEntry());
        if (row.keepsEntry) {
            EXPECT_EQ(entry, *row.entryBefore);
        } else {
            // Registered before the first publish, which is the feed now there (the first tick
            // is 2 s away): the entry's last change is no later than the feed's.
            struct stat entryStatus {};
            struct stat feedStatus {};
            ASSERT_EQ(stat(bundled.autostartEntry().c_str(), &entryStatus), 0);
            ASSERT_EQ(stat(bundled.feed().c_str(), &feedStatus), 0);
            EXPECT_LE(std::make_pair(entryStatus.st_mtim.tv_sec, entryStatus.st_mtim.tv_nsec),
                      std::make_pair(feedStatus.st_mtim.tv_sec, feedStatus.st_mtim.tv_nsec));
            EXPECT_NE(entry.find("\nExec=\"" + bundled.executable.string() + "\"\n"),
                      std::string::npos)
                << entry;
        }
    }
}

TEST_F(SensorsHelperTests, TheAutostartEntryStartsExactlyThatFile) {
    // A desktop launcher reads the entry as a session would at login. (GLib refuses an entry
    // whose program path holds a percent sign, escaped or not, so the path has none.)
    const char* gio = "/usr/bin/gio";
    if (access(gio, X_OK) != 0) {
        GTEST_SKIP() << "no desktop launcher (gio) on this machine";
    }
    const Sandbox odd(directory.path() / "odd", R"(Orrelin "Sensors" $HOME `id` a\b's)");
    Process& enable = launch(odd, {"--login-item=on"});
    ASSERT_EQ(enable.waitForExit(helperExitTime), 0) << enable.standardError();

    Process& launcher =
        launchProgram(gio, {"launch", odd.autostartEntry().string()}, odd.environment());
    EXPECT_EQ(launcher.waitForExit(helperExitTime), 0) << launcher.standardError();
    EXPECT_TRUE(eventually(helperStartTime, [&] { return fs::exists(odd.feed()); }));
    EXPECT_EQ(processesRunning(odd.executable).size(), 1u);

    Process& quitting = launch(odd, {"--quit"});
    EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
    EXPECT_TRUE(eventually(5s, [&] { return processesRunning(odd.executable).empty(); }));
}

}  // namespace
}  // namespace orrelin

namespace orrelin {
namespace {

// The names in a container that a write may leave: the feed, and the temporary file of a write
// killed between creating and renaming it (".sensors.json." and six letters or digits).
bool isFeedOrTemporary(const std::string& name) {
    if (name == "sensors.json") {
        return true;
    }
    const std::string prefix = ".sensors.json.";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                                  prefix.size()) == std::string::npos;
}

TEST_F(SensorsHelperTests, SurvivesBeingKilledAtAnyMomentWithoutAPartialFeed) {
    // A reader polls the feed the whole time: whenever the file exists it holds a whole feed.
    std::atomic<bool> stop = false;
    std::atomic<int> wholeReads = 0;
    std::atomic<int> badReads = 0;
    std::string firstBad;
    std::thread reader([&] {
        while (!stop) {
            const int descriptor = ::open(sandbox->feed().c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0) {
                continue;  // not written yet
            }
            std::string bytes;
            char chunk[4096];
            for (ssize_t count; (count = ::read(descriptor, chunk, sizeof chunk)) > 0;) {
                bytes.append(chunk, static_cast<std::size_t>(count));
            }
            ::close(descriptor);
            const auto feed = decodeSensorFeed(bytes);
            if (feed && feed->format == SensorFeed::currentFormat && feed->fans) {
                ++wholeReads;
            } else if (badReads++ == 0) {
                firstBad = bytes;
            }
        }
    });

    // Kills at random moments of the start: loading, the first publish (the directory, the
    // temporary file, its write, the rename) or the wait for the first tick. The seed is fixed,
    // so a failure repeats; the moments still differ between machines, by design.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30'000);
    std::set<std::string> leftovers;
    for (int kill = 0; kill < 200; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Process helper(sandbox->executable, {}, sandbox->environment(),
                       directory.path() / "killed");
        ASSERT_TRUE(helper.started());
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(helper.pid(), SIGKILL);
        const auto status = helper.waitForExit(helperExitTime);
        // Killed, or (seldom) it had already left: never another outcome.
        ASSERT_TRUE(status == -SIGKILL || status == 0) << status.value_or(999);
        for (const std::string& name : filesBelow(sandbox->container())) {
            ASSERT_TRUE(isFeedOrTemporary(name)) << name;
            if (name != "sensors.json") {
                leftovers.insert(name);
            }
        }
    }
    // The next start that gets to publish removes what the killed writes left. The feed of a
    // killed helper is already there, so the start counts once its own first feed replaced it:
    // by then it holds the instance lock, and "--quit" below finds it.
    std::error_code noFeed;  // no killed helper got as far as its first feed
    const auto lastKilledFeed = fs::last_write_time(sandbox->feed(), noFeed);
    Process& helper = launch(*sandbox);
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        std::error_code error;
        const auto written = fs::last_write_time(sandbox->feed(), error);
        return !error && (noFeed || written != lastKilledFeed);
    })) << helper.standardError();
    EXPECT_TRUE(eventually(helperStartTime, [&] {
        return filesBelow(sandbox->container()) == std::vector<std::string>{"sensors.json"};
    })) << ::testing::PrintToString(filesBelow(sandbox->container()));
    stop = true;
    reader.join();
    quit(*sandbox, helper);

    EXPECT_EQ(badReads, 0) << "first partial or invalid document: " << firstBad;
    EXPECT_GT(wholeReads, 0);
    std::cout << "[ NOTE     ] " << wholeReads << " whole reads; " << leftovers.size()
              << " temporary files of killed writes seen\n";
}

}  // namespace
}  // namespace orrelin

namespace orrelin {
namespace {

// The feed's timestamp now, or absent while there is no readable feed.
// The feed's time, decoded from the file itself: the test may look at the feed of a helper that
// runs as another user, which the store's reader refuses on purpose.
std::optional<Date> feedTime(const Sandbox& box) {
    const auto feed = decodeSensorFeed(readFile(box.feed()));
    return feed ? std::optional<Date>(feed->timestamp) : std::nullopt;
}

TEST_F(SensorsHelperTests, RecreatesTheContainerRemovedWhileItRuns) {
    Process& helper = startHelper(*sandbox);
    fs::remove_all(sandbox->container());
    // The next tick creates the directory again and publishes into it, without a complaint.
    EXPECT_TRUE(eventually(helperTickTime, [&] { return feedTime(*sandbox).has_value(); }));
    EXPECT_EQ(filesBelow(sandbox->container()), std::vector<std::string>{"sensors.json"});
    EXPECT_EQ(helper.waitForExit(0ms), std::nullopt);
    quit(*sandbox, helper);
    EXPECT_EQ(helper.standardError(), "");
}

TEST_F(SensorsHelperTests, ReportsEveryTickWhileTheContainerIsReadOnlyAndRecovers) {
    // Root writes into a read-only directory anyway, so the helper runs as an unprivileged
    // user when the tests run as root (as CI does).
    constexpr uid_t nobody = 65534;
    std::vector<std::string> prefix;
    auto environment = sandbox->environment();
    if (getuid() == 0) {
        // The unprivileged user may not pass the folders above the build (a clone under /root
        // or any private folder), so it reads its own copy of the image, inside the sandbox.
        const fs::path image = directory.path() / "main" / "image.smc.json";
        fs::copy_file(ORRELIN_EXAMPLE_IMAGE, image);
        environment["ORRELIN_SMC_IMAGE"] = image.string();
        const char* setpriv = "/usr/bin/setpriv";
        if (access(setpriv, X_OK) != 0) {
            GTEST_SKIP() << "running as root without setpriv: cannot run the helper unprivileged";
        }
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", sandbox->executable.string()};
        // The unprivileged user must reach and own the sandbox.
        fs::permissions(directory.path(), fs::perms::all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(directory.path() / "main")) {
            ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
        }
        ASSERT_EQ(lchown((directory.path() / "main").c_str(), nobody, nobody), 0);
    }
    fs::create_directories(sandbox->container());
    if (getuid() == 0) {
        ASSERT_EQ(lchown(sandbox->container().c_str(), nobody, nobody), 0);
    }
    const fs::path program = prefix.empty() ? sandbox->executable : fs::path("/usr/bin/setpriv");
    Process& helper = launchProgram(program, prefix, environment);
    ASSERT_TRUE(eventually(helperStartTime, [&] { return feedTime(*sandbox).has_value(); }))
        << helper.standardError();

    fs::permissions(sandbox->container(), fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
    // Two ticks fail, each with one line; the helper runs on.
    ASSERT_TRUE(eventually(2 * helperTickTime, [&] {
        return lines(helper.standardError()).size() >= 2;
    })) << helper.standardError();
    EXPECT_EQ(helper.waitForExit(0ms), std::nullopt);
    const std::string expected = "Could not write " + sandbox->feed().string() +
                                 ": cannot create a temporary file: Permission denied";
    for (const std::string& line : lines(helper.standardError())) {
        EXPECT_EQ(line, expected);
    }

    // Writable again: the next tick publishes, and the complaints stop.
    const Date before = *feedTime(*sandbox);
    fs::permissions(sandbox->container(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(eventually(helperTickTime, [&] { return feedTime(*sandbox) > before; }));
    const std::size_t reported = lines(helper.standardError()).size();
    const Date recovered = *feedTime(*sandbox);
    EXPECT_TRUE(eventually(helperTickTime, [&] { return feedTime(*sandbox) > recovered; }));
    EXPECT_EQ(lines(helper.standardError()).size(), reported);
    EXPECT_EQ(filesBelow(sandbox->container()), std::vector<std::string>{"sensors.json"});
    // Asked to quit by its own user: another user's runtime directory is not root's.
    std::vector<std::string> quitArguments = prefix;
    quitArguments.push_back("--quit");
    Process& quitting = launchProgram(program, quitArguments, environment);
    EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
    EXPECT_EQ(quitting.standardOutput() + quitting.standardError(), "");
    EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
}

}  // namespace
}  // namespace orrelin

namespace orrelin {
namespace {

TEST_F(SensorsHelperTests, WithoutSensorsItSaysSoOnceAndKeepsPublishing) {
    // An image that cannot be read is no SMC at all, whatever this machine has.
    testing::HelperProcess helper(sandbox->executable, directory.path() / "no-such.smc.json",
                                  sandbox->environment(), directory.path() / "helper",
                                  sandbox->feed());
    std::optional<SensorFeed> first;
    ASSERT_TRUE(helper.firstFeed(helperStartTime, first));
    EXPECT_EQ(first->temperatures, std::nullopt);
    EXPECT_EQ(first->fans, std::nullopt);
    std::optional<SensorFeed> next;
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        next = SensorFeedStore::read(sandbox->feed());
        return next && next->timestamp > first->timestamp;
    })) << "still publishing";
    EXPECT_EQ(helper.waitForExit(0ms), std::nullopt);
    quit(*sandbox, helper);
    EXPECT_EQ(helper.standardError(),
              "No sensors found (no SMC or hwmon chip): publishing a feed without readings\n")
        << "once, at start";
}

TEST_F(SensorsHelperTests, LeavesOutTheReadingsWhileTheSMCImageIsGarbage) {
    const fs::path image = directory.path() / "machine.smc.json";
    fs::copy_file(ORRELIN_EXAMPLE_IMAGE, image);
    testing::HelperProcess helper(sandbox->executable, image, sandbox->environment(),
                                  directory.path() / "helper", sandbox->feed());
    std::optional<SensorFeed> first;
    ASSERT_TRUE(helper.firstFeed(helperStartTime, first));
    ASSERT_TRUE(first->temperatures && first->fans);

    // Garbage in place of the image: the samplers keep the keys they found, every read of them
    // fails, and the feed goes on without readings.
    writeFile(image, std::string("\x7f"
                                 "ELF\x02\x01\x01",
                                 7) +
                         std::string(300, '\xA5'));
    std::optional<SensorFeed> broken;
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        broken = SensorFeedStore::read(sandbox->feed());
        return broken && broken->timestamp > first->timestamp;
    }));
    ASSERT_TRUE(broken.has_value());
    EXPECT_EQ(broken->temperatures, std::nullopt);
    EXPECT_EQ(broken->fans, std::nullopt);
    EXPECT_EQ(helper.waitForExit(0ms), std::nullopt);

    // The image back: the same keys read again, without a new discovery.
    fs::copy_file(ORRELIN_EXAMPLE_IMAGE, image, fs::copy_options::overwrite_existing);
    std::optional<SensorFeed> recovered;
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        recovered = SensorFeedStore::read(sandbox->feed());
        return recovered && recovered->timestamp > broken->timestamp;
    }));
    ASSERT_TRUE(recovered.has_value());
    EXPECT_EQ(recovered->temperatures, first->temperatures);
    EXPECT_EQ(recovered->fans, first->fans);
    quit(*sandbox, helper);
    EXPECT_EQ(helper.standardError(), "");
}

}  // namespace
}  // namespace orrelin

// --- Hostile local conditions: what others on the machine, or bad luck, leave in the helper's
// way. Each case ends with one clear line and the right status, or the helper running on.

namespace orrelin {
namespace {

constexpr uid_t otherUser = 65534;

// Gives `path` (not followed) to the other user; false when this user may not (not root).
bool giveToOtherUser(const fs::path& path) {
    return getuid() == 0 && lchown(path.c_str(), otherUser, otherUser) == 0;
}

TEST_F(SensorsHelperTests, RefusesToRunUnguardedWhenTheLockCannotBeUsed) {
    struct Row {
        const char* name;
        std::function<bool(const Sandbox& box)> plant;  // false: cannot be set up as this user
        std::string why;
    };
    const Row rows[] = {
        {"a folder", [](const Sandbox& box) { return fs::create_directory(box.instanceLock()); },
         "it is not a regular file"},
        {"a symbolic link to a file",
         [](const Sandbox& box) {
             writeFile(box.home / "target", "");
             fs::create_symlink(box.home / "target", box.instanceLock());
             return true;
         },
         "it is a symbolic link"},
        {"a dangling symbolic link",
         [](const Sandbox& box) {
             fs::create_symlink(box.home / "nothing", box.instanceLock());
             return true;
         },
         "it is a symbolic link"},
        {"another user's file",
         [](const Sandbox& box) {
             writeFile(box.instanceLock(), "");
             return giveToOtherUser(box.instanceLock());
         },
         "it belongs to another user"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Sandbox box(directory.path() / ("lock" + std::to_string(index++)));
        if (!row.plant(box)) {
            std::cout << "[ NOTE     ] " << row.name << ": needs root to give a file away\n";
            continue;
        }
        Process& helper = launch(box);
        EXPECT_EQ(helper.waitForExit(helperExitTime), 1);
        EXPECT_EQ(helper.standardOutput(), "");
        EXPECT_EQ(helper.standardError(), "Cannot use the instance lock " +
                                              box.instanceLock().string() + ": " + row.why + "\n");
        EXPECT_FALSE(fs::exists(box.container()));  // no feed from an unguarded helper
    }
}

TEST_F(SensorsHelperTests, TakesTheLockAgainWhenItIsDeleted) {
    Process& helper = startHelper(*sandbox);
    ASSERT_TRUE(fs::remove(sandbox->instanceLock()));
    // By the next tick the running helper holds a lock under the name again.
    EXPECT_TRUE(eventually(helperTickTime, [&] { return fs::exists(sandbox->instanceLock()); }));
    Process& second = launch(*sandbox);
    EXPECT_EQ(second.waitForExit(helperStartTime), 0);
    EXPECT_EQ(second.standardOutput() + second.standardError(), "");
    quit(*sandbox, helper);  // reaches the one that runs
    EXPECT_EQ(helper.standardError(), "");
}

// The permission bits of `path`, not following a link.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

TEST_F(SensorsHelperTests, KeepsEverythingItCreatesPrivateWhateverTheUmask) {
    // The runtime directory does not exist at start, and is removed again while the helper runs.
    fs::remove(sandbox->runtime);
    const mode_t saved = umask(0);  // the child inherits it
    Process& helper = launch(*sandbox);
    umask(saved);
    ASSERT_TRUE(eventually(helperStartTime, [&] { return fs::exists(sandbox->feed()); }))
        << helper.standardError();
    const auto expectPrivate = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(modeOf(sandbox->runtime), 0700u);
        EXPECT_EQ(modeOf(sandbox->container()), 0700u);
        EXPECT_EQ(modeOf(sandbox->feed()), 0600u);
        EXPECT_EQ(modeOf(sandbox->instanceLock()), 0600u);
    };
    expectPrivate("at start");
    fs::remove_all(sandbox->runtime);
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        return fs::exists(sandbox->feed()) && fs::exists(sandbox->instanceLock());
    }));
    expectPrivate("after the runtime directory was removed");
    quit(*sandbox, helper);
    EXPECT_EQ(helper.standardError(), "");

    // Without a runtime directory, in the user's cache folder.
    const Sandbox cached(directory.path() / "cached");
    auto environment = cached.environment();
    environment.erase("XDG_RUNTIME_DIR");
    umask(0);
    Process& fallback = launch(cached, {}, environment);
    umask(saved);
    const fs::path cache = cached.home / ".cache";
    EXPECT_TRUE(eventually(helperStartTime, [&] {
        return fs::exists(cache / "group.kelbo.orrelin" / "sensors.json");
    })) << fallback.standardError();
    EXPECT_EQ(modeOf(cache), 0700u);
    EXPECT_EQ(modeOf(cache / "group.kelbo.orrelin"), 0700u);
    EXPECT_EQ(modeOf(cache / "group.kelbo.orrelin" / "sensors.json"), 0600u);
}

TEST_F(SensorsHelperTests, PassesOverARuntimeDirectoryThatOthersCanWrite) {
    // A folder like /tmp, in which another user planted a feed from the far future and a lock.
    fs::permissions(sandbox->runtime, static_cast<fs::perms>(01777));
    const SensorFeed forged(Date{std::chrono::sys_days{std::chrono::year{9999} / 1 / 1}}, "FORGED",
                            std::nullopt, std::nullopt);
    writeFile(sandbox->feed(), encodeSensorFeed(forged));
    writeFile(sandbox->instanceLock(), "");
    const auto planted = filesBelow(sandbox->runtime);

    Process& helper = launch(*sandbox);
    const fs::path feed = sandbox->home / ".cache" / "group.kelbo.orrelin" / "sensors.json";
    ASSERT_TRUE(eventually(helperStartTime, [&] { return fs::exists(feed); }))
        << helper.standardError();
    const auto published = SensorFeedStore::read(feed);
    ASSERT_TRUE(published.has_value());
    EXPECT_NE(published->helperVersion, "FORGED");
    EXPECT_EQ(filesBelow(sandbox->runtime), planted);  // nothing written there
    // Said once, not once per tick.
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        return SensorFeedStore::read(feed)->timestamp > published->timestamp;
    }));
    const std::string notice =
        "Not using XDG_RUNTIME_DIR " + sandbox->runtime.string() + ": others can write to it\n";
    // "--quit" finds the helper at its lock in the same fallback, and says the same.
    Process& quitting = launch(*sandbox, {"--quit"});
    EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
    EXPECT_EQ(quitting.standardError(), notice);
    EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
    EXPECT_EQ(helper.standardError(), notice);
}

TEST_F(SensorsHelperTests, PassesOverACacheFolderThatOthersCanWrite) {
    // No runtime directory, and XDG_CACHE_HOME names a folder like /tmp, in which another user
    // holds the lock and planted the container.
    const fs::path shared = directory.path() / "shared-cache";
    fs::create_directories(shared / "group.kelbo.orrelin");
    fs::permissions(shared, static_cast<fs::perms>(01777));
    writeFile(shared / "kelbo.orrelin.sensors.lock", "");
    if (getuid() == 0) {
        ASSERT_EQ(lchown((shared / "kelbo.orrelin.sensors.lock").c_str(), otherUser, otherUser), 0);
        ASSERT_EQ(lchown((shared / "group.kelbo.orrelin").c_str(), otherUser, otherUser), 0);
    }
    const auto planted = filesBelow(shared);
    auto environment = sandbox->environment();
    environment.erase("XDG_RUNTIME_DIR");
    environment["XDG_CACHE_HOME"] = shared.string();

    Process& helper = launch(*sandbox, {}, environment);
    const fs::path cache = sandbox->home / ".cache";
    ASSERT_TRUE(eventually(helperStartTime, [&] {
        return fs::exists(cache / "group.kelbo.orrelin" / "sensors.json");
    })) << helper.standardError();
    EXPECT_EQ(filesBelow(shared), planted);  // nothing written there
    const std::string notice =
        "Not using XDG_CACHE_HOME " + shared.string() + ": others can write to it\n";
    Process& quitting = launch(*sandbox, {"--quit"}, environment);
    EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
    EXPECT_EQ(quitting.standardError(), notice);
    EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
    EXPECT_EQ(helper.standardError(), notice);
}

TEST_F(SensorsHelperTests, NeverMakesAHomeFolderThatDoesNotExist) {
    const fs::path missingHome = directory.path() / "nonexistent";
    auto environment = sandbox->environment();
    environment.erase("XDG_RUNTIME_DIR");
    environment["HOME"] = missingHome.string();
    Process& helper = launch(*sandbox, {}, environment);
    EXPECT_EQ(helper.waitForExit(helperExitTime), 1);
    EXPECT_EQ(helper.standardError(), "No App Group container for group.kelbo.orrelin\n");
    EXPECT_FALSE(fs::exists(missingHome));
}

TEST_F(SensorsHelperTests, OutlivesTheTerminalItWasStartedFrom) {
    Process& helper = startHelper(*sandbox);
    const Date before = *feedTime(*sandbox);
    ASSERT_EQ(kill(helper.pid(), SIGHUP), 0);
    EXPECT_TRUE(eventually(helperTickTime, [&] { return feedTime(*sandbox) > before; }));
    EXPECT_EQ(helper.waitForExit(0ms), std::nullopt);
    quit(*sandbox, helper);
    EXPECT_EQ(helper.standardOutput() + helper.standardError(), "");
}

TEST_F(SensorsHelperTests, RunsOnWhenItsReportsCannotBeWritten) {
    // Every write fails (a file where the container should be) and is reported on a standard
    // error whose reader has gone.
    writeFile(sandbox->container(), "");
    int reports[2];
    ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
    close(reports[0]);
    Process helper(sandbox->executable, {}, sandbox->environment(),
                   testing::StandardStream::nullDevice(),
                   testing::StandardStream::descriptor(reports[1]));
    close(reports[1]);
    ASSERT_TRUE(helper.started());
    // The first report comes at start, one more on the tick: still running after them.
    EXPECT_EQ(helper.waitForExit(helperTickTime), std::nullopt);
    Process& quitting = launch(*sandbox, {"--quit"});
    EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
    EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
}

TEST_F(SensorsHelperTests, ANamedPipeAsTheSMCImageHoldsNothingUp) {
    const fs::path image = directory.path() / "image.fifo";
    ASSERT_EQ(mkfifo(image.c_str(), 0600), 0);
    testing::HelperProcess helper(sandbox->executable, image, sandbox->environment(),
                                  directory.path() / "helper", sandbox->feed());
    std::optional<SensorFeed> feed;
    ASSERT_TRUE(helper.firstFeed(helperStartTime, feed));
    EXPECT_EQ(feed->temperatures, std::nullopt);
    ASSERT_EQ(kill(helper.pid(), SIGTERM), 0);
    EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
}

}  // namespace
}  // namespace orrelin
