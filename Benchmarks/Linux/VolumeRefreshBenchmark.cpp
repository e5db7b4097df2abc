// What a volume refresh costs where its cost could grow: beside volumes that answer slowly, and
// beside thousands of mounts.
//
// slowVolumes: twenty mounts whose statvfs answers after 0.9 s (a fixture mount table with a
// stand-in statvfs). The refresh asks them all at once and waits one deadline for them all, so
// it costs about 0.9 s, not 20 × 0.9 s; printed as a ratio to the one-second deadline
// ("vs_deadline", goal: at most 1).
//
// manyMounts/N: N tmpfs mounts (100, 1,000, 5,000) in a private mount namespace of this process,
// counted by the volume rule, against a floor at the same size that does only what the figures
// need: the mount table re-read with pread on a kept descriptor, its mount point and type fields
// found, and statvfs on each mount that holds data. Printed as a ratio to the floor measured just
// before at the same size ("vs_floor", goal: 1.3 or less) and, from the second size on, as the
// ratio of the two slopes per mount ("slope_vs_floor", goal: 1.5 or less). Needs root (to make
// the namespace and mount); skipped with the reason otherwise.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "OrrelinCore/Samplers/DiskSampler.hpp"
#include "OrrelinPlatform/Linux/MountTable.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orrelin::DiskSampler;
using orrelin::platform::mounts::LinuxMountedVolumes;

// ---- slow volumes -------------------------------------------------------------------------

constexpr int kSlowVolumes = 20;
constexpr auto kSlowAnswer = 900ms;

int answerAfterPointNineSeconds(const char*, struct statvfs* status) {
    std::this_thread::sleep_for(kSlowAnswer);
    *status = {};
    status->f_frsize = 4096;
    status->f_blocks = 1000;
    status->f_bfree = 250;
    status->f_bavail = 250;
    return 0;
}

void slowVolumes(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() /
                          ("orrelin-slow-volumes-" + std::to_string(::getpid()));
    fs::create_directories(root / "proc/self");
    {
        std::ofstream table(root / "proc/self/mountinfo");
        table << "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n";
        for (int i = 0; i < kSlowVolumes; ++i) {
            table << 100 + i << " 1 0:" << 100 + i << " / /mnt/slow" << i
                  << " rw - fuse.sshfs server" << i << ": rw\n";
        }
    }
    DiskSampler sampler(std::make_shared<LinuxMountedVolumes>(root, &answerAfterPointNineSeconds));
    std::size_t shown = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        shown = sampler.sample().size();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    fs::remove_all(root);
    state.counters["volumes"] = static_cast<double>(shown);
    if (state.iterations() > 0) {
        state.counters["vs_deadline"] =
            took.count() / static_cast<double>(state.iterations()) /
            std::chrono::duration<double>(orrelin::platform::volumeCapacityDeadline).count();
    }
}
BENCHMARK(slowVolumes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- many mounts --------------------------------------------------------------------------

// Why this process has no private mount namespace; empty once it has one.
std::string gNoNamespace = "not tried";

std::string enterPrivateMountNamespace() {
    if (::geteuid() != 0) {
        return "needs root: the mounts are made in a private mount namespace";
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("the namespace's mounts cannot be made private: ") +
               std::strerror(errno);
    }
    return {};
}

// N tmpfs mounts under a tmpfs of their own, for as long as the object lives.
class TmpfsMounts {
public:
    explicit TmpfsMounts(int count)
        : parent_(fs::temp_directory_path() /
                  ("orrelin-mounts-" + std::to_string(::getpid()) + "-" + std::to_string(count))) {
        fs::create_directories(parent_);
        if (::mount("orrelin-bench", parent_.c_str(), "tmpfs", 0, "size=64m") != 0) {
            error_ = std::string("mount tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        for (int i = 0; i < count; ++i) {
            const fs::path point = parent_ / ("m" + std::to_string(i));
            fs::create_directory(point);
            if (::mount("orrelin-bench", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
                error_ = std::string("mount tmpfs ") + std::to_string(i) + ": " +
                         std::strerror(errno);
                return;
            }
        }
    }
    ~TmpfsMounts() {
        if (mounted_) {
            ::umount2(parent_.c_str(), MNT_DETACH);  // every mount under it goes with it
        }
        std::error_code ignored;
        fs::remove(parent_, ignored);
    }
    TmpfsMounts(const TmpfsMounts&) = delete;
    TmpfsMounts& operator=(const TmpfsMounts&) = delete;

    [[nodiscard]] const std::string& error() const { return error_; }

private:
    fs::path parent_;
    bool mounted_ = false;
    std::string error_;
};

// The floor: the table re-read on a kept descriptor, the two fields found, statvfs on each
// mount that holds data (the types the rule leaves out are skipped, as the rule skips them).
class MountFloor {
public:
    MountFloor() : table_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}
    ~MountFloor() {
        if (table_ >= 0) {
            ::close(table_);
        }
    }
    MountFloor(const MountFloor&) = delete;
    MountFloor& operator=(const MountFloor&) = delete;

    // The mounts asked.
    std::size_t refresh() {
        std::size_t length = 0;
        for (;;) {
            if (length == buffer_.size()) {
                buffer_.resize(buffer_.size() * 2 + 65536);
            }
            const ssize_t count = ::pread(table_, buffer_.data() + length, buffer_.size() - length,
                                          static_cast<off_t>(length));
            if (count <= 0) {
                break;
            }
            length += static_cast<std::size_t>(count);
        }
        std::size_t asked = 0;
        std::string_view text(buffer_.data(), length);
        while (!text.empty()) {
            const std::size_t newline = text.find('\n');
            const std::string_view line = text.substr(0, newline);
            text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
            std::size_t field = 0;
            std::size_t start = 0;
            for (int i = 0; i < 4 && start != std::string_view::npos; ++i) {
                start = line.find(' ', start);
                start = start == std::string_view::npos ? start : start + 1;
            }
            if (start == std::string_view::npos) {
                continue;
            }
            field = line.find(' ', start);
            const std::string_view point = line.substr(start, field - start);
            const std::size_t separator = line.find(" - ");
            if (separator == std::string_view::npos) {
                continue;
            }
            const std::string_view rest = line.substr(separator + 3);
            const std::string_view type = rest.substr(0, rest.find(' '));
            if (type == "proc" || type == "sysfs" || type == "cgroup2" || type == "devpts" ||
                type == "overlay" || type == "squashfs" || type == "devtmpfs" ||
                type == "mqueue" || type == "cgroup" || point.starts_with("/proc") ||
                point.starts_with("/sys") || point.starts_with("/dev")) {
                continue;
            }
            path_.assign(point);
            struct statvfs status {};
            if (::statvfs(path_.c_str(), &status) == 0) {
                benchmark::DoNotOptimize(status.f_bavail);
                ++asked;
            }
        }
        return asked;
    }

private:
    int table_;
    std::string buffer_;
    std::string path_;
};

// Microseconds per call at each size, this run's.
std::map<int, double> gFloor;
std::map<int, double> gRefresh;

double microsecondsPerIteration(const std::chrono::steady_clock::time_point started,
                                benchmark::State& state) {
    const std::chrono::duration<double, std::micro> took =
        std::chrono::steady_clock::now() - started;
    return state.iterations() == 0 ? 0 : took.count() / static_cast<double>(state.iterations());
}

void manyMountsFloor(benchmark::State& state) {
    if (!gNoNamespace.empty()) {
        state.SkipWithError(gNoNamespace.c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const TmpfsMounts mounts(count);
    if (!mounts.error().empty()) {
        state.SkipWithError(mounts.error().c_str());
        return;
    }
    MountFloor floor;
    floor.refresh();
    std::size_t asked = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        asked = floor.refresh();
    }
    gFloor[count] = microsecondsPerIteration(started, state);
    state.counters["volumes"] = static_cast<double>(asked);
}

void manyMounts(benchmark::State& state) {
    if (!gNoNamespace.empty()) {
        state.SkipWithError(gNoNamespace.c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const TmpfsMounts mounts(count);
    if (!mounts.error().empty()) {
        state.SkipWithError(mounts.error().c_str());
        return;
    }
    DiskSampler sampler(std::make_shared<LinuxMountedVolumes>());
    std::size_t shown = sampler.sample().size();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        shown = sampler.sample().size();
    }
    const double microseconds = microsecondsPerIteration(started, state);
    gRefresh[count] = microseconds;
    state.counters["volumes"] = static_cast<double>(shown);
    if (const auto floor = gFloor.find(count); floor != gFloor.end() && floor->second > 0) {
        state.counters["vs_floor"] = microseconds / floor->second;
    }
    // The slope per mount from the size before, against the floor's over the same sizes.
    const auto here = gRefresh.find(count);
    if (here != gRefresh.begin()) {
        const auto before = std::prev(here);
        const auto floorBefore = gFloor.find(before->first);
        const auto floorHere = gFloor.find(count);
        if (floorBefore != gFloor.end() && floorHere != gFloor.end() &&
            floorHere->second > floorBefore->second) {
            state.counters["slope_vs_floor"] = (here->second - before->second) /
                                               (floorHere->second - floorBefore->second);
        }
    }
}

// Each size's floor just before its refresh, smallest size first.
void registerManyMounts() {
    for (const int count : {100, 1000, 5000}) {
        benchmark::RegisterBenchmark("manyMountsFloor", manyMountsFloor)
            ->Arg(count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("manyMounts", manyMounts)
            ->Arg(count)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    gNoNamespace = enterPrivateMountNamespace();
    registerManyMounts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
