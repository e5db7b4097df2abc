// What one system snapshot costs, next to what the kernel reads behind it cost at the least.
//
// The reference does exactly the reads a steady snapshot needs, in plain C with everything kept
// open, and nothing more: /proc/stat, /proc/meminfo, /proc/diskstats, /proc/loadavg and the
// three /proc/pressure files re-read with pread at offset 0, and one netlink link dump on a kept
// socket. A kernel without pressure files reads none in either. Each sampler benchmark
// prints its time as a ratio to that reference measured in the same run ("vs_reference"), since
// absolute times on a shared machine say little. The goals: the steady state (direct sensors,
// volumes not due) at 1.1 or less, with no allocations but the snapshot's own lists; a sample
// that refreshes the volumes at 2 or less of a steady one ("vs_steady").
#include <benchmark/benchmark.h>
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
double steadyMicroseconds = 0;     // per steady snapshot, from the steady benchmark of this run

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
          diskstats_(::open("/proc/diskstats", O_RDONLY | O_CLOEXEC)),
          loadavg_(::open("/proc/loadavg", O_RDONLY | O_CLOEXEC)),
          pressure_{::open("/proc/pressure/cpu", O_RDONLY | O_CLOEXEC),
                    ::open("/proc/pressure/memory", O_RDONLY | O_CLOEXEC),
                    ::open("/proc/pressure/io", O_RDONLY | O_CLOEXEC)},
          netlink_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~KernelReadsReference() {
        for (int fd : {stat_, meminfo_, diskstats_, loadavg_, netlink_, pressure_[0], pressure_[1],
                       pressure_[2]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    KernelReadsReference(const KernelReadsReference&) = delete;
    KernelReadsReference& operator=(const KernelReadsReference&) = delete;

    [[nodiscard]] bool usable() const {
        return stat_ >= 0 && meminfo_ >= 0 && diskstats_ >= 0 && loadavg_ >= 0 && netlink_ >= 0;
    }

    std::uint64_t snapshot() {
        std::uint64_t sum = 0;
        for (const int fd : {stat_, meminfo_, diskstats_, loadavg_}) {
            sum += digest(buffer_, ::pread(fd, buffer_, sizeof buffer_, 0));
        }
        for (const int fd : pressure_) {
            if (fd >= 0) {
                sum += digest(buffer_, ::pread(fd, buffer_, sizeof buffer_, 0));
            }
        }
        sum += linkDump();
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

    int stat_;
    int meminfo_;
    int diskstats_;
    int loadavg_;
    int pressure_[3];  // cpu, memory, io; -1 where the kernel has no such file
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
// reference; returns the microseconds per call.
double measureSampler(benchmark::State& state, orrelin::SystemSampler& sampler) {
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
    return microseconds;
}

void steadyStateSample(benchmark::State& state) {
    orrelin::SystemSampler sampler(24h, orrelin::SensorSource::direct());
    steadyMicroseconds = measureSampler(state, sampler);
    const orrelin::SystemSnapshot snapshot = sampler.sample();
    // The lists a snapshot owns are its own allocations: one per processor list, one per volume
    // list and its names.
    state.counters["volumes"] = static_cast<double>(snapshot.volumes.size());
}
BENCHMARK(steadyStateSample)->Unit(benchmark::kMicrosecond);

void sampleWithVolumeRefresh(benchmark::State& state) {
    orrelin::SystemSampler sampler(0s, orrelin::SensorSource::direct());
    const double microseconds = measureSampler(state, sampler);
    if (steadyMicroseconds > 0) {
        state.counters["vs_steady"] = microseconds / steadyMicroseconds;
    }
}
BENCHMARK(sampleWithVolumeRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
