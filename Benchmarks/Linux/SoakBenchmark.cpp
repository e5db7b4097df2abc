// A soak run of the two loops that run for the life of a session: the sensor helper's publish
// step (example SMC image, feed in a runtime directory on tmpfs) and SystemSampler::sample() with
// direct sensors, each called 100,000 times. It prints the resident memory (VmRSS) before, after
// a warm-up of 1,000 calls and after the 100,000 calls, the growth after the warm-up, and the
// time per call; beside them the heap in use and the open descriptors, which tell a leak from
// the allocator keeping freed pages. The goal is no growth at all after the warm-up. A plain
// program rather than a Google Benchmark one: the figures are one run's, not a timing loop's.
//
//   SoakBenchmark [CALLS]   CALLS per loop, 100000 by default
#include <dirent.h>
#include <linux/magic.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinSensors/SensorsHelper.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr long kWarmUpCalls = 1'000;

// This process's resident set size in KiB (VmRSS), or -1 when unknown.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Bytes the allocator has handed out and not had back.
long heapInUseBytes() {
    return static_cast<long>(mallinfo2().uordblks);
}

long openDescriptors() {
    long count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/self/fd", error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

struct Figures {
    long rss = 0;
    long heap = 0;
    long descriptors = 0;
};

Figures measure() {
    return {residentKiB(), heapInUseBytes(), openDescriptors()};
}

// Runs `call` for the warm-up and then `calls` times, printing the figures; false when memory
// grew after the warm-up.
bool soak(const char* name, long calls, const std::function<void()>& call) {
    const Figures before = measure();
    for (long i = 0; i < kWarmUpCalls; ++i) {
        call();
    }
    // Measured twice: the first measurement after the warm-up leaves a few hundred bytes of its
    // own in the allocator's caches (and a page of resident memory), which the measurement after
    // the loop would otherwise count as growth of the loop.
    (void)measure();
    const Figures warm = measure();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        call();
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    const Figures after = measure();
    std::printf("%s, %ld calls after %ld warm-up calls\n", name, calls, kWarmUpCalls);
    std::printf(
        "  VmRSS before %ld KiB, after warm-up %ld KiB, after %ld KiB: growth after warm-up "
        "%+ld KiB\n",
        before.rss, warm.rss, after.rss, after.rss - warm.rss);
    std::printf(
        "  heap in use before %ld B, after warm-up %ld B, after %ld B: growth after "
        "warm-up %+ld B\n",
        before.heap, warm.heap, after.heap, after.heap - warm.heap);
    std::printf("  open descriptors before %ld, after warm-up %ld, after %ld\n", before.descriptors,
                warm.descriptors, after.descriptors);
    std::printf("  %.2f us per call\n", elapsed.count() / static_cast<double>(calls));
    std::fflush(stdout);
    return after.rss <= warm.rss && after.heap <= warm.heap &&
           after.descriptors <= warm.descriptors;
}

// A fresh runtime directory, on /dev/shm (tmpfs) where it can be, named in XDG_RUNTIME_DIR
// while it lives, with the example image as the machine's SMC.
class Runtime {
public:
    Runtime() {
        for (const char* pattern : {"/dev/shm/orrelin-soak-XXXXXX", "/tmp/orrelin-soak-XXXXXX"}) {
            std::string path = pattern;
            if (mkdtemp(path.data()) != nullptr) {
                path_ = path;
                break;
            }
        }
        struct statfs info {};
        onTmpfs_ = statfs(path_.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
        setenv("ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE, 1);
    }
    ~Runtime() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    [[nodiscard]] bool usable() const { return !path_.empty(); }
    [[nodiscard]] bool onTmpfs() const { return onTmpfs_; }

private:
    fs::path path_;
    bool onTmpfs_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 100'000;
    if (calls <= 0) {
        std::fprintf(stderr, "usage: %s [CALLS]\n", argv[0]);
        return 2;
    }
    const Runtime runtime;
    if (!runtime.usable()) {
        std::fprintf(stderr, "cannot create a runtime directory\n");
        return 1;
    }
    if (!runtime.onTmpfs()) {
        std::printf("note: the runtime directory is not on tmpfs here\n");
    }
    bool flat = true;

    const auto helper = std::make_shared<orrelin::SensorsHelper>();
    const auto url = orrelin::SensorFeedStore::url();
    if (!url) {
        std::fprintf(stderr, "no feed location\n");
        return 1;
    }
    helper->publish(*url);
    if (!orrelin::SensorFeedStore::read(*url)) {
        std::fprintf(stderr, "the first publish wrote no readable feed\n");
        return 1;
    }
    flat = soak("SensorsHelper::publish", calls, [&] { helper->publish(*url); }) && flat;

    // Volumes listed again on every call, so that the mount table, the labels and statvfs run as
    // often as everything else.
    orrelin::SystemSampler everyCall(0s, orrelin::SensorSource::direct());
    flat = soak("SystemSampler::sample, direct sensors, volumes every call", calls,
                [&] { (void)everyCall.sample(); }) &&
           flat;
    // The steady state of an application: volumes refreshed rarely.
    orrelin::SystemSampler steady(24h, orrelin::SensorSource::direct());
    flat = soak("SystemSampler::sample, direct sensors, volumes kept", calls,
                [&] { (void)steady.sample(); }) &&
           flat;

    std::printf(flat ? "no growth after warm-up\n" : "memory grew after warm-up\n");
    return 0;
}
