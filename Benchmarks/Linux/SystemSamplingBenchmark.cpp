// What one system snapshot costs, next to what the kernel reads behind it cost at the least.
//
// The reference reads the same kernel sources as a snapshot in plain C with everything kept
// open: /proc/stat and /proc/meminfo re-read with pread at offset 0, one netlink link dump on a
// kept socket, and one listing of /sys/class/power_supply with a battery's files read when there
// is one. Each sampler benchmark prints its time as a ratio to that reference measured in the
// same run ("vs_reference"), since absolute times on a shared machine say little. The goal for
// the steady state (direct sensors, volumes not due) is 1.25 or less, with no allocations but
// the snapshot's own lists.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "OrrelinCore/SystemSampler.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace {

using namespace std::chrono_literals;

double referenceMicroseconds = 0;  // per snapshot, from the reference benchmark of this run

// Sums the digits of a buffer, so that the reads cannot be optimised away and each costs a
// pass over its bytes, as parsing them would.
std::uint64_t digest(const char* bytes, ssize_t size) {
    std::uint64_t sum = 0;
    for (ssize_t i = 0; i < size; ++i) {
        sum += static_cast<unsigned>(static_cast<unsigned char>(bytes[i]) - '0') < 10u ? 1 : 0;
    }
    return sum;
}

class KernelReadsReference {
public:
    KernelReadsReference()
        : stat_(::open("/proc/stat", O_RDONLY | O_CLOEXEC)),
          meminfo_(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC)),
          netlink_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~KernelReadsReference() {
        for (int fd : {stat_, meminfo_, netlink_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    KernelReadsReference(const KernelReadsReference&) = delete;
    KernelReadsReference& operator=(const KernelReadsReference&) = delete;

    [[nodiscard]] bool usable() const { return stat_ >= 0 && meminfo_ >= 0 && netlink_ >= 0; }

    std::uint64_t snapshot() {
        std::uint64_t sum = digest(buffer_, ::pread(stat_, buffer_, sizeof buffer_, 0));
        sum += digest(buffer_, ::pread(meminfo_, buffer_, sizeof buffer_, 0));
        sum += linkDump();
        sum += powerSupplies();
        return sum;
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
        std::uint64_t links = 0;
        for (;;) {
            const ssize_t size = ::recv(netlink_, buffer_, sizeof buffer_, 0);
            if (size <= 0) {
                return links;
            }
            auto length = static_cast<unsigned>(size);
            for (auto* message = reinterpret_cast<nlmsghdr*>(buffer_); NLMSG_OK(message, length);
                 message = NLMSG_NEXT(message, length)) {
                if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                    return links;
                }
                links += message->nlmsg_len;
            }
        }
    }

    std::uint64_t powerSupplies() {
        DIR* directory = ::opendir("/sys/class/power_supply");
        if (directory == nullptr) {
            return 0;
        }
        std::uint64_t sum = 0;
        while (const dirent* entry = ::readdir(directory)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            const std::string base = std::string("/sys/class/power_supply/") + entry->d_name;
            if (readSmall(base + "/type").rfind("Battery", 0) == 0) {
                for (const char* file : {"/status", "/capacity", "/energy_now", "/power_now"}) {
                    sum += readSmall(base + file).size();
                }
            }
        }
        ::closedir(directory);
        return sum;
    }

    static std::string readSmall(const std::string& path) {
        char bytes[128];
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return {};
        }
        const ssize_t size = ::read(fd, bytes, sizeof bytes);
        ::close(fd);
        return size > 0 ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    }

    int stat_;
    int meminfo_;
    int netlink_;
    unsigned sequence_ = 0;
    alignas(nlmsghdr) char buffer_[32768];
};

// Times the loop itself, so that the ratio to the reference can be printed in the same run.
class LoopTimer {
public:
    LoopTimer() : start_(std::chrono::steady_clock::now()) {}
    [[nodiscard]] double microsecondsPer(benchmark::IterationCount iterations) const {
        const std::chrono::duration<double, std::micro> elapsed =
            std::chrono::steady_clock::now() - start_;
        return elapsed.count() / static_cast<double>(iterations);
    }

private:
    std::chrono::steady_clock::time_point start_;
};

void kernelReadsReference(benchmark::State& state) {
    KernelReadsReference reference;
    if (!reference.usable()) {
        state.SkipWithError("the kernel sources cannot be opened");
        return;
    }
    const LoopTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.snapshot());
    }
    referenceMicroseconds = timer.microsecondsPer(state.iterations());
}
BENCHMARK(kernelReadsReference)->Unit(benchmark::kMicrosecond);

// Runs sample() in the measured loop and reports allocations per call and the ratio to the
// reference.
void measureSampler(benchmark::State& state, orrelin::SystemSampler& sampler) {
    // Warm-up: primes the rate samplers and lets every buffer reach its size.
    for (int i = 0; i < 3; ++i) {
        benchmark::DoNotOptimize(sampler.sample());
    }
    const long long before = orrelin::testing::allocationCount();
    const LoopTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampler.sample());
    }
    const double microseconds = timer.microsecondsPer(state.iterations());
    const long long allocations = orrelin::testing::allocationCount() - before;
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    if (referenceMicroseconds > 0) {
        state.counters["vs_reference"] = microseconds / referenceMicroseconds;
    }
}

void steadyStateSample(benchmark::State& state) {
    orrelin::SystemSampler sampler(24h, orrelin::SensorSource::direct());
    measureSampler(state, sampler);
    const orrelin::SystemSnapshot snapshot = sampler.sample();
    // The lists a snapshot owns are its own allocations: one per processor list, one per volume
    // list and its names.
    state.counters["volumes"] = static_cast<double>(snapshot.volumes.size());
}
BENCHMARK(steadyStateSample)->Unit(benchmark::kMicrosecond);

void sampleWithVolumeRefresh(benchmark::State& state) {
    orrelin::SystemSampler sampler(0s, orrelin::SensorSource::direct());
    measureSampler(state, sampler);
}
BENCHMARK(sampleWithVolumeRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
