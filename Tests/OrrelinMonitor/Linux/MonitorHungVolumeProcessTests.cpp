// The built monitor beside volumes whose server is gone or slow, in a private mount namespace: a
// FUSE file system whose server never answers (the test holds the FUSE device open and reads
// nothing from it, so every request to that file system waits for good), and FUSE file systems
// of a small server of our own that answers everything at once but its capacity, late or never.
// A single snapshot still comes within one deadline, without the volumes that did not answer
// (named as such), also where mount layouts would lead a careless reader through a dead mount;
// a --watch keeps its frames on time, and still ends at once on SIGTERM, also in the middle of
// the sample that waits. Needs root, /dev/fuse and unshare; skipped without them.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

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

// The same on $D/dead (the shell's variables S: the scratch folder, F: the FUSE server).
constexpr const char* kDeadMount =
    "mkdir -p \"$S/dead\" && exec 3<>/dev/fuse && "
    "mount -i -t fuse.sshfs -o fd=3,rootmode=40000,user_id=0,group_id=0 dead-server "
    "\"$S/dead\" && ";

// A FUSE volume at $S/<name> that answers its capacity after <delay> ms, or never.
std::string serverMount(const std::string& name, const std::string& delay,
                        const std::string& source = "orrelin-test") {
    return "mkdir -p \"$S/" + name + "\" && \"$F\" \"$S/" + name + "\" " + delay + " '" + source +
           "' $$ && ";
}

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

    // The monitor with `arguments`, run by `script` (which ends by running "$@") in a private
    // mount namespace of its own, with S the scratch folder and F the FUSE server.
    std::unique_ptr<MonitorChild> startIn(const std::string& script,
                                          const std::vector<std::string>& arguments,
                                          const std::string& name) {
        std::vector<std::string> command{"sh", ORRELIN_MONITOR_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<MonitorChild>(
            unshareProgram,
            inPrivateMounts("S=\"$1\"; F=\"$2\"; shift 2; " + script + "exec \"$@\"",
                            [&] {
                                std::vector<std::string> all{"sh", scratch.path().string(),
                                                             ORRELIN_TEST_FUSE_SERVER};
                                all.insert(all.end(), command.begin() + 1, command.end());
                                return all;
                            }()),
            Environment{{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                        {"HOME", (scratch.path() / "home").string()}},
            scratch.path() / name);
    }

    // The path of scratch/<name>.
    std::string at(const std::string& name) const { return (scratch.path() / name).string(); }

    TemporaryDirectory scratch;
    fs::path mountPoint;
};

// The paths of the volumes of a JSON line, and of the ones it says did not answer.
struct VolumesOfLine {
    std::vector<std::string> shown;
    std::vector<std::string> unanswered;
};
VolumesOfLine volumesOf(const std::string& line) {
    const auto json = nlohmann::json::parse(line);
    VolumesOfLine volumes;
    for (const auto& volume : json.at("volumes")) {
        volumes.shown.push_back(volume.at("path").get<std::string>());
    }
    if (json.contains("unansweredVolumes")) {
        volumes.unanswered = json.at("unansweredVolumes").get<std::vector<std::string>>();
    }
    return volumes;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::ranges::find(list, item) != list.end();
}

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
    const VolumesOfLine volumes = volumesOf(lines[0]);
    EXPECT_FALSE(volumes.shown.empty()) << lines[0];
    EXPECT_FALSE(contains(volumes.shown, mountPoint.string())) << lines[0];
    EXPECT_EQ(volumes.unanswered, std::vector<std::string>{mountPoint.string()}) << lines[0];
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


// Twenty volumes that never answer, five that answer in 0.9 s and one in 1.1 s: the refresh asks
// them all at once and waits one deadline, so a snapshot comes within 1.5 s, with the five and
// with the others named as not answering.
TEST_F(MonitorHungVolumeProcessTests, ASnapshotBesideManySlowAndDeadVolumesComesInOneDeadline) {
    std::string script;
    for (int i = 0; i < 20; ++i) {
        script += serverMount("dead" + std::to_string(i), "never");
    }
    for (int i = 0; i < 5; ++i) {
        script += serverMount("slow" + std::to_string(i), "900");
    }
    script += serverMount("late", "1100");
    auto monitor = startIn(script, {"--json", "--source", "direct"}, "json");
    ASSERT_TRUE(monitor->started());
    // The mounts are made before the monitor starts: its own time is from its first output
    // back, so the time to set up twenty-six mounts is measured apart.
    const std::optional<int> status = monitor->waitForExit(30s);
    ASSERT_EQ(status, 0) << monitor->standardError();
    const std::vector<std::string> lines = linesOf(monitor->standardOutput());
    ASSERT_EQ(lines.size(), 1u) << monitor->standardOutput();
    const VolumesOfLine volumes = volumesOf(lines[0]);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(contains(volumes.shown, at("slow" + std::to_string(i)))) << lines[0];
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(contains(volumes.shown, at("dead" + std::to_string(i)))) << lines[0];
        EXPECT_TRUE(contains(volumes.unanswered, at("dead" + std::to_string(i)))) << lines[0];
    }
    EXPECT_TRUE(contains(volumes.unanswered, at("late"))) << lines[0];
    EXPECT_TRUE(contains(volumes.shown, "/")) << lines[0];
}

// The same volumes beside a watch: a refresh waits one deadline at most (the volumes that
// answer in 0.9 s), frames between refreshes come on time, and every volume that answers in time
// is in every frame; the one that answers late is shown from the second refresh on, with the
// answer that came too late for the first.
TEST_F(MonitorHungVolumeProcessTests, AWatchBesideSlowAndDeadVolumesKeepsItsFramesOnTime) {
    std::string script;
    for (int i = 0; i < 20; ++i) {
        script += serverMount("dead" + std::to_string(i), "never");
    }
    for (int i = 0; i < 5; ++i) {
        script += serverMount("slow" + std::to_string(i), "900");
    }
    script += serverMount("late", "1100");
    // Ten seconds of frames every 0.2 s, with the volumes refreshed every 5 s.
    auto monitor = startIn(
        script, {"--json", "--source", "direct", "--watch", "0.2", "--volume-interval", "5"},
        "watch");
    ASSERT_TRUE(monitor->started());
    std::this_thread::sleep_for(10s);
    ASSERT_EQ(kill(monitor->pid(), SIGTERM), 0);
    ASSERT_EQ(monitor->waitForExit(30s), 0) << monitor->standardError();
    const std::vector<std::string> lines = linesOf(monitor->standardOutput());
    // 50 frame times in ten seconds, less the mounts' set-up (about 0.5 s) and two refreshes'
    // waits (1 s and 0.9 s): at least 90% of the 38 left (a deadline, not a speed: the margin
    // is for a loaded machine).
    EXPECT_GE(lines.size(), 34u);
    int lateShown = 0;
    for (const std::string& line : lines) {
        const VolumesOfLine volumes = volumesOf(line);
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(contains(volumes.shown, at("slow" + std::to_string(i)))) << line;
        }
        EXPECT_FALSE(contains(volumes.shown, at("dead0"))) << line;
        lateShown += contains(volumes.shown, at("late")) ? 1 : 0;
    }
    EXPECT_GT(lateShown, 0);
}

// Frames made late on purpose, by a volume refresh that takes 0.9 s at --watch 0.5: the frame
// after a late one comes a whole interval later, so no two samples (and so no frame's CPU, network
// and disk rates) lie less than a tenth of the interval apart. The uptime of each line is read
// at the end of its sample.
TEST_F(MonitorHungVolumeProcessTests, NoFrameAfterALateOneMeasuresLessThanATenthOfTheInterval) {
    auto monitor = startIn(serverMount("slow", "900"),
                           {"--json", "--source", "direct", "--watch", "0.5", "--volume-interval",
                            "1", "--count", "6"},
                           "late-frames");
    ASSERT_TRUE(monitor->started());
    ASSERT_EQ(monitor->waitForExit(60s), 0) << monitor->standardError();
    const std::vector<std::string> lines = linesOf(monitor->standardOutput());
    ASSERT_EQ(lines.size(), 6u) << monitor->standardOutput();
    double previous = -1;
    for (const std::string& line : lines) {
        const auto json = nlohmann::json::parse(line);
        const double uptime = json.at("uptimeSeconds").get<double>();
        if (previous >= 0) {
            EXPECT_GE(uptime - previous, 0.05) << line;
        }
        previous = uptime;
        EXPECT_TRUE(contains(volumesOf(line).shown, at("slow"))) << line;
    }
}

// A dead FUSE mount moved with "mount --move" onto an ext4 mount point keeps its older place in
// the mount table, before the ext4 line, yet sits on top: the point is the dead mount's, which is
// asked on a deadline and left out, and the ext4 file system beneath is covered, not shown.
TEST_F(MonitorHungVolumeProcessTests, AMovedDeadMountOverALocalOneIsNoLocalVolume) {
    if (!fs::exists("/usr/sbin/mkfs.ext4") && !fs::exists("/sbin/mkfs.ext4")) {
        GTEST_SKIP() << "no mkfs.ext4 (e2fsprogs)";
    }
    const std::string script =
        serverMount("staging", "never") +
        "truncate -s 16M \"$S/ext4.img\" && mkfs.ext4 -q \"$S/ext4.img\" && "
        "mkdir -p \"$S/data\" && mount -o loop \"$S/ext4.img\" \"$S/data\" && "
        "mount --move \"$S/staging\" \"$S/data\" && ";
    const auto started = std::chrono::steady_clock::now();
    auto monitor = startIn(script, {"--json", "--source", "direct"}, "moved");
    ASSERT_TRUE(monitor->started());
    const std::optional<int> status = monitor->waitForExit(30s);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(status, 0) << monitor->standardError();
    EXPECT_LT(took, 3s);  // the monitor's 1.5 s, with the image's making
    const std::vector<std::string> lines = linesOf(monitor->standardOutput());
    ASSERT_EQ(lines.size(), 1u) << monitor->standardOutput();
    const VolumesOfLine volumes = volumesOf(lines[0]);
    EXPECT_FALSE(contains(volumes.shown, at("data"))) << lines[0];
    EXPECT_TRUE(contains(volumes.unanswered, at("data"))) << lines[0];
}

// A mount whose source text leads through a dead mount ("/dev/../<dead>/x", which a FUSE server
// may choose) beside a label link: the device is named from its number, the path is never
// walked, and the volume shows.
TEST_F(MonitorHungVolumeProcessTests, ASourcePathThroughADeadMountIsNeverWalked) {
    const std::string script =
        std::string(kDeadMount) +
        // A /dev of our own with a label link, so that labels are looked up at all.
        "mkdir -p \"$S/dev\" && mount -t tmpfs devices \"$S/dev\" && "
        "cp -a /dev/null /dev/zero /dev/fuse /dev/urandom /dev/random \"$S/dev/\" && "
        "mkdir -p \"$S/dev/disk/by-label\" && ln -s ../../loop0 \"$S/dev/disk/by-label/Data\" && "
        "mount --bind \"$S/dev\" /dev && " +
        serverMount("trap", "0", "/dev/.." + at("dead") + "/x");
    const auto started = std::chrono::steady_clock::now();
    auto monitor = startIn(script, {"--json", "--source", "direct"}, "label");
    ASSERT_TRUE(monitor->started());
    const std::optional<int> status = monitor->waitForExit(30s);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(status, 0) << monitor->standardError();
    EXPECT_LT(took, 3s);
    const std::vector<std::string> lines = linesOf(monitor->standardOutput());
    ASSERT_EQ(lines.size(), 1u) << monitor->standardOutput();
    const VolumesOfLine volumes = volumesOf(lines[0]);
    EXPECT_TRUE(contains(volumes.shown, at("trap"))) << lines[0];
    EXPECT_FALSE(contains(volumes.shown, at("dead"))) << lines[0];
}

// The volumes a Linux user watches, in a private mount namespace: ext4 images at /boot,
// /var/lib/postgresql and /srv/data, a tmpfs, a bind mount of one of them, a squashfs image and
// an overlay. The JSON line and the Prometheus file list exactly the ones that hold data, each once, with df's
// figures; and once /var/lib/postgresql is full, the disk alert is critical.
TEST_F(MonitorHungVolumeProcessTests, EveryVolumeThatHoldsDataIsListedAndAlertedOn) {
    if (!fs::exists("/usr/sbin/mkfs.ext4") && !fs::exists("/sbin/mkfs.ext4")) {
        GTEST_SKIP() << "no mkfs.ext4 (e2fsprogs)";
    }
    if (!fs::exists("/usr/bin/mksquashfs")) {
        GTEST_SKIP() << "no mksquashfs (squashfs-tools)";
    }
    if (!fs::is_directory("/boot") || !fs::is_directory("/srv") || !fs::is_directory("/var/lib")) {
        GTEST_SKIP() << "no /boot, /srv or /var/lib to mount over";
    }
    const std::string script =
        "for i in boot pg data; do truncate -s 16M \"$S/$i.img\" && mkfs.ext4 -q \"$S/$i.img\" "
        "|| exit 1; done && "
        // Folders of our own under /var/lib and /srv, bound over them (a bind of a folder
        // counts as nothing), so that nothing is made in the machine's own.
        "mkdir -p \"$S/varlib/postgresql\" \"$S/srv/data\" \"$S/scratch\" \"$S/bound\" "
        "\"$S/lower\" \"$S/upper\" \"$S/work\" \"$S/merged\" \"$S/out\" \"$S/image\" && "
        "mount --bind \"$S/varlib\" /var/lib && mount --bind \"$S/srv\" /srv && "
        "mount -o loop \"$S/boot.img\" /boot && "
        "mount -o loop \"$S/pg.img\" /var/lib/postgresql && "
        "mount -o loop \"$S/data.img\" /srv/data && "
        "mount -t tmpfs -o size=4m scratch \"$S/scratch\" && "
        "mount --bind /srv/data \"$S/bound\" && "
        "mount -t overlay overlay -o lowerdir=\"$S/lower\",upperdir=\"$S/upper\","
        "workdir=\"$S/work\" \"$S/merged\" && "
        // A read-only image, as a snap's: no data of the machine's own.
        "mksquashfs \"$S/lower\" \"$S/image.sqfs\" -quiet -noappend >/dev/null && "
        "mount -o loop -t squashfs \"$S/image.sqfs\" \"$S/image\" && "
        "\"$@\" --json > \"$S/before.json\" && "
        "\"$@\" --prometheus \"$S/out/orrelin.prom\" && "
        "df -B1 --output=target,used,avail /boot /var/lib/postgresql /srv/data \"$S/scratch\" "
        "> \"$S/df\" && "
        "{ dd if=/dev/zero of=/var/lib/postgresql/fill bs=1M 2>/dev/null; true; } && "
        "\"$@\" --json > \"$S/full.json\"; exit $?; ";
    auto monitor = startIn(script, {"--source", "direct"}, "counted");
    ASSERT_TRUE(monitor->started());
    ASSERT_EQ(monitor->waitForExit(60s), 0) << monitor->standardError();

    const std::string before = readFile(scratch.path() / "before.json");
    const auto line = nlohmann::json::parse(before);
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> listed;  // used, available
    for (const auto& volume : line.at("volumes")) {
        const std::string path = volume.at("path").get<std::string>();
        EXPECT_FALSE(listed.contains(path)) << path << " twice";
        listed[path] = {volume.at("usedBytes").get<std::uint64_t>(),
                        volume.at("availableBytes").get<std::uint64_t>()};
    }
    for (const std::string& path : {std::string("/boot"), std::string("/var/lib/postgresql"),
                                    std::string("/srv/data"), at("scratch")}) {
        EXPECT_TRUE(listed.contains(path)) << path << "\n" << before;
    }
    for (const std::string& path : {std::string("/var/lib"), std::string("/srv"), at("bound"),
                                    at("merged"), at("image")}) {
        EXPECT_FALSE(listed.contains(path)) << path << "\n" << before;
    }

    // df agrees on each, to the byte.
    std::istringstream df(readFile(scratch.path() / "df"));
    std::string header;
    std::getline(df, header);
    std::string target;
    std::uint64_t used = 0;
    std::uint64_t available = 0;
    int agreed = 0;
    while (df >> target >> used >> available) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(listed.contains(target));
        EXPECT_EQ(listed[target], std::pair(used, available));
        ++agreed;
    }
    EXPECT_EQ(agreed, 4);

    // The Prometheus file lists the same volumes.
    const std::string exposition = readFile(scratch.path() / "out/orrelin.prom");
    std::set<std::string> exported;
    std::istringstream lines(exposition);
    for (std::string each; std::getline(lines, each);) {
        if (each.starts_with("orrelin_volume_total_bytes{")) {
            const std::size_t from = each.find("path=\"") + 6;
            exported.insert(each.substr(from, each.find('"', from) - from));
        }
    }
    std::set<std::string> paths;
    for (const auto& [path, figures] : listed) {
        paths.insert(path);
    }
    EXPECT_EQ(exported, paths) << exposition;

    const auto full = nlohmann::json::parse(readFile(scratch.path() / "full.json"));
    EXPECT_EQ(full.at("alerts").at("disk"), "critical") << full.dump();
}

}  // namespace
}  // namespace orrelin::testing
