// How the steady sample's cost grows with the machine: with 10, 100 and 1,000 network interfaces,
// 10, 100 and 1,000 disks, and 16, 64 and 256 processors, each next to the floor at the same size.
//
// The floor does only the reads a steady snapshot needs, in plain C with everything kept open, and
// reads the numbers out of them and nothing more: /proc/stat, /proc/meminfo, /proc/diskstats and
// /proc/loadavg re-read with pread at offset 0, every decimal number of them converted, and one
// netlink link dump on a kept socket whose links' byte counters are taken. The sample is the
// library's SystemSampler in its steady state (direct sensors, volumes not due).
//
// Interfaces are veth pairs made in a private network namespace, with sysfs mounted afresh in a
// private mount namespace so that /sys/class/net shows them (needs root and `ip`; skipped
// otherwise). Disks and processors come from fixture roots written into a temporary folder: a
// /proc/diskstats of N disks, a /proc/stat of N processors.
//
// Each sample benchmark prints its processor time as a ratio to the floor of its size measured just before
// it ("vs_floor"), and the largest size of each kind the cost per added item between the smallest
// and the largest size, its own and the floor's ("slope_us", "floor_slope_us",
// "slope_vs_floor"), and the allocations per call, which must not grow with the size. The goals:
// every ratio 1.3 or less, every slope ratio 1.5 or less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinCore/internal/SystemSamplerPlatform.hpp"
#include "OrrelinPlatform/Linux/BlockStorage.hpp"
#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Kind { interfaces, disks, processors };

// Microseconds per call, by kind and size, of the floor and of the sample in this run.
std::map<std::pair<Kind, long>, double> floorMicroseconds;
std::map<std::pair<Kind, long>, double> sampleMicroseconds;

constexpr long kSmallest[] = {10, 10, 16};
constexpr long kLargest[] = {1'000, 1'000, 256};

// Sums every decimal number of a buffer: the least a parser of these files must do.
std::uint64_t numbers(const char* bytes, ssize_t size) {
    std::uint64_t sum = 0;
    std::uint64_t value = 0;
    for (ssize_t i = 0; i < size; ++i) {
        const unsigned digit = static_cast<unsigned char>(bytes[i]) - static_cast<unsigned>('0');
        if (digit < 10u) {
            value = value * 10 + digit;
        } else {
            sum += value;
            value = 0;
        }
    }
    return sum + value;
}

// The floor: the steady snapshot's kernel reads, the given files in place of the machine's own.
class Floor {
public:
    Floor(const fs::path& stat, const fs::path& meminfo, const fs::path& diskstats)
        : stat_(::open(stat.c_str(), O_RDONLY | O_CLOEXEC)),
          meminfo_(::open(meminfo.c_str(), O_RDONLY | O_CLOEXEC)),
          diskstats_(::open(diskstats.c_str(), O_RDONLY | O_CLOEXEC)),
          loadavg_(::open("/proc/loadavg", O_RDONLY | O_CLOEXEC)),
          netlink_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~Floor() {
        for (const int fd : {stat_, meminfo_, diskstats_, loadavg_, netlink_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    [[nodiscard]] bool usable() const {
        return stat_ >= 0 && meminfo_ >= 0 && diskstats_ >= 0 && loadavg_ >= 0 && netlink_ >= 0;
    }

    std::uint64_t snapshot() {
        std::uint64_t sum = 0;
        for (const int fd : {stat_, meminfo_, diskstats_, loadavg_}) {
            // A 1,000-disk diskstats is about 100 KB: read it whole, as the sample must.
            ssize_t offset = 0;
            for (;;) {
                const ssize_t size = ::pread(fd, buffer_, sizeof buffer_, offset);
                if (size <= 0) {
                    break;
                }
                sum += numbers(buffer_, size);
                offset += size;
            }
        }
        return sum + linkDump();
    }

private:
    std::uint64_t linkDump() {
        struct {
            nlmsghdr header;
            ifinfomsg body;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = RTM_GETLINK;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = ++sequence_;
        request.body.ifi_family = AF_UNSPEC;
        if (::send(netlink_, &request, sizeof request, 0) < 0) {
            return 0;
        }
        std::uint64_t bytes = 0;
        for (;;) {
            const ssize_t size = ::recv(netlink_, buffer_, sizeof buffer_, 0);
            if (size <= 0) {
                return bytes;
            }
            auto length = static_cast<unsigned>(size);
            for (auto* message = reinterpret_cast<nlmsghdr*>(buffer_); NLMSG_OK(message, length);
                 message = NLMSG_NEXT(message, length)) {
                if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                    return bytes;
                }
                // The link's byte counters, as the sample takes them.
                auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(message));
                auto attributeLength = static_cast<unsigned>(IFLA_PAYLOAD(message));
                for (auto* attribute = IFLA_RTA(info); RTA_OK(attribute, attributeLength);
                     attribute = RTA_NEXT(attribute, attributeLength)) {
                    if (attribute->rta_type == IFLA_STATS64) {
                        rtnl_link_stats64 stats;
                        std::memcpy(&stats, RTA_DATA(attribute), sizeof stats);
                        bytes += stats.rx_bytes + stats.tx_bytes;
                    }
                }
            }
        }
    }

    int stat_;
    int meminfo_;
    int diskstats_;
    int loadavg_;
    int netlink_;
    unsigned sequence_ = 0;
    alignas(nlmsghdr) char buffer_[32768];
};

// Times the loop itself in this thread's processor time, user and system, so that the ratio can
// be printed in the same run and the other work of a busy machine does not count.
class LoopTimer {
public:
    LoopTimer() : start_(now()) {}
    [[nodiscard]] double microsecondsPer(benchmark::IterationCount iterations) const {
        return (now() - start_) / 1e3 / static_cast<double>(iterations);
    }

private:
    static double now() {
        timespec time{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) * 1e9 + static_cast<double>(time.tv_nsec);
    }

    double start_;
};

// The fixture roots, written once into a temporary folder that is removed at exit.
class FixtureRoots {
public:
    FixtureRoots() {
        std::string pattern = (fs::temp_directory_path() / "orrelin-scaling-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
    }
    ~FixtureRoots() {
        std::error_code ignored;
        if (!folder_.empty()) {
            fs::remove_all(folder_, ignored);
        }
    }
    FixtureRoots(const FixtureRoots&) = delete;
    FixtureRoots& operator=(const FixtureRoots&) = delete;

    // A root whose /proc/diskstats lists `count` disks, each with one partition beside it, as a
    // disk array shows them; the machine's own /proc/stat and /proc/meminfo.
    fs::path disks(long count) {
        const fs::path root = folder_ / ("disks-" + std::to_string(count));
        std::ostringstream text;
        for (long disk = 0; disk < count; ++disk) {
            const std::string name = "sd" + letters(disk);
            for (const int partition : {0, 1}) {
                text << "   8 " << disk * 16 + partition << ' ' << name
                     << (partition ? "1" : "") << " 81234 1234 " << 6'543'210 + disk
                     << " 45678 23456 7890 " << 3'456'789 + disk
                     << " 67890 0 34567 113568 0 0 0 0 1234 5678\n";
            }
        }
        write(root / "proc/diskstats", text.str());
        copy("/proc/stat", root / "proc/stat");
        copy("/proc/meminfo", root / "proc/meminfo");
        return root;
    }

    // A root whose /proc/stat has `count` processors; the machine's own /proc/meminfo.
    fs::path processors(long count) {
        const fs::path root = folder_ / ("processors-" + std::to_string(count));
        std::ostringstream text;
        text << "cpu  " << 1'234'567 * count << " 2345 " << 345'678 * count << ' '
             << 45'678'901 * count << " 5678 0 6789 0 0 0\n";
        for (long cpu = 0; cpu < count; ++cpu) {
            text << "cpu" << cpu << ' ' << 1'234'567 + cpu << " 2345 " << 345'678 + cpu << ' '
                 << 45'678'901 + cpu << " 5678 0 6789 0 0 0\n";
        }
        text << "intr 123456789 0 0 0\nctxt 987654321\nbtime 1700000000\nprocesses 123456\n"
                "procs_running 2\nprocs_blocked 0\nsoftirq 1 2 3 4 5 6 7 8 9 10 11\n";
        write(root / "proc/stat", text.str());
        copy("/proc/meminfo", root / "proc/meminfo");
        return root;
    }

private:
    // sda ... sdz, sdaa ...: the kernel's own names, none of them a number.
    static std::string letters(long index) {
        std::string name;
        for (++index; index > 0; index = (index - 1) / 26) {
            name.insert(name.begin(), static_cast<char>('a' + (index - 1) % 26));
        }
        return name;
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    static void copy(const fs::path& from, const fs::path& to) {
        std::ifstream in(from);
        write(to, std::string(std::istreambuf_iterator<char>(in), {}));
    }

    fs::path folder_;
};

FixtureRoots& fixtures() {
    static FixtureRoots roots;
    return roots;
}

// The private network namespace and its veth pairs. Set up in main() before any thread starts,
// since a process with threads cannot take a mount namespace of its own.
struct Namespace {
    bool ready = false;
    std::string reason;
    long links = 0;  // the loopback and every veth end made so far
};
Namespace privateNetwork;

bool runIp(const std::string& commands) {
    char path[] = "/tmp/orrelin-scaling-ip-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size());
    ::close(fd);
    const std::string command = std::string("ip -batch ") + path + " >/dev/null 2>&1";
    const bool ran = written && std::system(command.c_str()) == 0;
    ::unlink(path);
    return ran;
}

void enterPrivateNetwork() {
    if (::geteuid() != 0) {
        privateNetwork.reason = "needs root for a private network namespace";
        return;
    }
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        privateNetwork.reason = "cannot unshare the network and mount namespaces";
        return;
    }
    // Nothing mounted here reaches the machine's own mount table; a fresh sysfs lists this
    // namespace's links under /sys/class/net.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
        privateNetwork.reason = "cannot mount a private sysfs";
        return;
    }
    if (!runIp("link set lo up\n")) {
        privateNetwork.reason = "cannot run ip (iproute2)";
        return;
    }
    privateNetwork.ready = true;
    privateNetwork.links = 1;
}

// Adds veth pairs, both ends up (so running), until the namespace has at least `count` links.
bool growLinks(long count) {
    std::string commands;
    long pairs = 0;
    for (long links = privateNetwork.links; links < count; links += 2, ++pairs) {
        const std::string name = "osv" + std::to_string(links);
        commands += "link add " + name + "a type veth peer name " + name + "b\n";
        commands += "link set " + name + "a up\nlink set " + name + "b up\n";
    }
    if (pairs > 0) {
        if (!runIp(commands)) {
            return false;
        }
        privateNetwork.links += 2 * pairs;
    }
    return true;
}

orrelin::SystemSampler::Platform platformFor(Kind kind, const fs::path& root) {
    orrelin::SystemSampler::Platform platform;
    if (kind == Kind::disks) {
        platform.blockStorage = std::make_shared<orrelin::platform::LinuxBlockStorage>(root);
    } else if (kind == Kind::processors) {
        platform.host = std::make_shared<orrelin::platform::LinuxHostStatistics>(root);
    }
    return platform;
}

// The root a size is read from, or "/" for the machine's own.
fs::path rootFor(Kind kind, long size) {
    switch (kind) {
        case Kind::disks:
            return fixtures().disks(size);
        case Kind::processors:
            return fixtures().processors(size);
        case Kind::interfaces:
            break;
    }
    return "/";
}

bool prepared(benchmark::State& state, Kind kind, long size) {
    if (kind != Kind::interfaces) {
        return true;
    }
    if (!privateNetwork.ready) {
        state.SkipWithError(privateNetwork.reason.c_str());
        return false;
    }
    if (!growLinks(size)) {
        state.SkipWithError("cannot add veth pairs");
        return false;
    }
    return true;
}

void floorAtSize(benchmark::State& state, Kind kind) {
    const long size = state.range(0);
    if (!prepared(state, kind, size)) {
        return;
    }
    const fs::path root = rootFor(kind, size);
    const fs::path proc = kind == Kind::interfaces ? fs::path("/proc") : root / "proc";
    Floor floor(kind == Kind::processors ? proc / "stat" : fs::path("/proc/stat"),
                kind == Kind::processors ? proc / "meminfo" : fs::path("/proc/meminfo"),
                kind == Kind::disks ? proc / "diskstats" : "/proc/diskstats");
    if (!floor.usable()) {
        state.SkipWithError("the kernel sources cannot be opened");
        return;
    }
    const LoopTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floor.snapshot());
    }
    floorMicroseconds[{kind, size}] = timer.microsecondsPer(state.iterations());
}

double slope(const std::map<std::pair<Kind, long>, double>& times, Kind kind) {
    const long smallest = kSmallest[static_cast<int>(kind)];
    const long largest = kLargest[static_cast<int>(kind)];
    const auto low = times.find({kind, smallest});
    const auto high = times.find({kind, largest});
    if (low == times.end() || high == times.end()) {
        return 0;
    }
    return (high->second - low->second) / static_cast<double>(largest - smallest);
}

void sampleAtSize(benchmark::State& state, Kind kind) {
    const long size = state.range(0);
    if (!prepared(state, kind, size)) {
        return;
    }
    orrelin::SystemSampler sampler(24h, orrelin::SensorSource::direct(),
                                   platformFor(kind, rootFor(kind, size)));
    // Warm-up: primes the rate samplers and lets every buffer and table reach its size.
    for (int i = 0; i < 3; ++i) {
        benchmark::DoNotOptimize(sampler.sample());
    }
    const long long before = orrelin::testing::allocationCount();
    const LoopTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampler.sample());
    }
    const double microseconds = timer.microsecondsPer(state.iterations());
    sampleMicroseconds[{kind, size}] = microseconds;
    // The snapshot's own lists, the same at every size: nothing is allocated per entry.
    state.counters["allocations_per_call"] = benchmark::Counter(
        static_cast<double>(orrelin::testing::allocationCount() - before),
        benchmark::Counter::kAvgIterations);
    const orrelin::SystemSnapshot snapshot = sampler.sample();
    switch (kind) {
        case Kind::interfaces:
            state.counters["interfaces"] =
                snapshot.network ? static_cast<double>(snapshot.network->interfaces.size()) : 0;
            break;
        case Kind::disks:
            state.counters["disks"] =
                snapshot.disks ? static_cast<double>(snapshot.disks->disks.size()) : 0;
            break;
        case Kind::processors:
            state.counters["processors"] =
                snapshot.cpu ? static_cast<double>(snapshot.cpu->perCoreBusy.size()) : 0;
            break;
    }
    if (const auto found = floorMicroseconds.find({kind, size}); found != floorMicroseconds.end()) {
        state.counters["vs_floor"] = microseconds / found->second;
    }
    if (size == kLargest[static_cast<int>(kind)]) {
        const double own = slope(sampleMicroseconds, kind);
        const double floor = slope(floorMicroseconds, kind);
        state.counters["slope_us"] = own;
        state.counters["floor_slope_us"] = floor;
        if (floor > 0) {
            state.counters["slope_vs_floor"] = own / floor;
        }
    }
}

// Floor and sample of one size next to each other, so both see the same machine.
void registerKind(const char* name, Kind kind, std::initializer_list<long> sizes) {
    for (const long size : sizes) {
        benchmark::RegisterBenchmark((std::string("floor/") + name).c_str(), floorAtSize, kind)
            ->Arg(size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("steadySample/") + name).c_str(), sampleAtSize,
                                     kind)
            ->Arg(size)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    enterPrivateNetwork();
    // The interfaces last: the veth pairs stay until the end and would weigh on every other
    // sample's link dump.
    registerKind("disks", Kind::disks, {10, 100, 1'000});
    registerKind("processors", Kind::processors, {16, 64, 256});
    registerKind("interfaces", Kind::interfaces, {10, 100, 1'000});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
