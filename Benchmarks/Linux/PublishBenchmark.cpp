// The sensor helper's publish step (both samples, the feed document, the atomic replacement of
// the file) with the example SMC image, into a container on tmpfs as a runtime directory is. The
// goal is well under 100 µs per publish, and 1.2 or less of the floor measured just before it
// ("vs_floor"): the least a publish must do, in plain C, with the image file kept open: one
// pread per key the samplers read, the numbers formatted into a document of the feed's size, and
// the document replaced in the kept container folder (exclusive create, write, close, rename).
// A second benchmark runs 10,000 publishes and reports the resident memory before and after,
// which must stay flat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinSensors/SensorsHelper.hpp"

namespace {

namespace fs = std::filesystem;

// A fresh runtime directory on /dev/shm (tmpfs), named in XDG_RUNTIME_DIR while it lives, with
// the example image as the machine's SMC.
class TmpfsRuntime {
public:
    TmpfsRuntime() {
        std::string pattern = "/dev/shm/orrelin-publish-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path_ = pattern;
        struct statfs info {};
        onTmpfs_ = statfs(path_.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
        setenv("ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE, 1);
    }
    ~TmpfsRuntime() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TmpfsRuntime(const TmpfsRuntime&) = delete;
    TmpfsRuntime& operator=(const TmpfsRuntime&) = delete;

    // Why the benchmark cannot run here, or absent.
    [[nodiscard]] std::optional<std::string> problem() const {
        if (path_.empty()) {
            return "cannot create a directory in /dev/shm";
        }
        if (!onTmpfs_) {
            return "/dev/shm is not tmpfs here";
        }
        return std::nullopt;
    }

private:
    fs::path path_;
    bool onTmpfs_ = false;
};

// This process's resident set size in KiB (VmRSS), or 0 when unknown.
double residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6));
        }
    }
    return 0;
}

// A started-up helper: its samplers have discovered their keys, as after the first publish.
struct PublishingHelper {
    TmpfsRuntime runtime;
    std::shared_ptr<orrelin::SensorsHelper> helper;
    fs::path url;

    bool prepare(benchmark::State& state) {
        if (const auto problem = runtime.problem()) {
            state.SkipWithError(problem->c_str());
            return false;
        }
        helper = std::make_shared<orrelin::SensorsHelper>();
        url = orrelin::SensorFeedStore::url().value_or(fs::path{});
        helper->publish(url);
        if (!orrelin::SensorFeedStore::read(url)) {
            state.SkipWithError("the first publish wrote no readable feed");
            return false;
        }
        return true;
    }
};

double floorMicroseconds = 0;  // per publish, from the floor benchmark of this run

double microsecondsSince(std::chrono::steady_clock::time_point start,
                         benchmark::IterationCount iterations) {
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(iterations);
}

void publishFloor(benchmark::State& state) {
    PublishingHelper publishing;
    if (!publishing.prepare(state)) {
        return;
    }
    // The keys the two samplers read: each temperature, the fan count, and three per fan.
    const std::optional<orrelin::SensorFeed> feed = orrelin::SensorFeedStore::read(publishing.url);
    const std::size_t temperatures = feed->temperatures ? feed->temperatures->readings.size() : 0;
    const std::size_t fans = feed->fans ? feed->fans->readings.size() : 0;
    const std::size_t keys = temperatures + 1 + 3 * fans;
    const int image = ::open(ORRELIN_EXAMPLE_IMAGE, O_RDONLY | O_CLOEXEC);
    const int folder =
        ::open(publishing.url.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (image < 0 || folder < 0) {
        state.SkipWithError("cannot open the image or the container");
        return;
    }
    char document[4096];
    char bytes[32];
    int round = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int length = std::snprintf(document, sizeof document, "{\"format\":1,\"readings\":[");
        for (std::size_t key = 0; key < keys; ++key) {
            const ssize_t read = ::pread(image, bytes, sizeof bytes, static_cast<off_t>(64 * key));
            const double value = read > 1 ? static_cast<unsigned char>(bytes[0]) +
                                                static_cast<unsigned char>(bytes[1]) / 256.0
                                          : 0;
            length += std::snprintf(document + length, sizeof document - length,
                                    "%s{\"key\":\"K%03zu\",\"group\":\"CPU\",\"celsius\":%g}",
                                    key == 0 ? "" : ",", key, value);
        }
        length += std::snprintf(document + length, sizeof document - length, "]}");
        char temporary[32];
        std::snprintf(temporary, sizeof temporary, ".floor.%d", ++round);
        const int file = ::openat(folder, temporary,
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file < 0 || ::write(file, document, static_cast<std::size_t>(length)) != length ||
            ::close(file) != 0 || ::renameat(folder, temporary, folder, "floor.json") != 0) {
            state.SkipWithError("the floor's replacement failed");
            break;
        }
    }
    floorMicroseconds = microsecondsSince(start, state.iterations());
    ::close(image);
    ::close(folder);
}
BENCHMARK(publishFloor)->Unit(benchmark::kMicrosecond);

void publish(benchmark::State& state) {
    PublishingHelper publishing;
    if (!publishing.prepare(state)) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        publishing.helper->publish(publishing.url);
    }
    if (floorMicroseconds > 0) {
        state.counters["vs_floor"] =
            microsecondsSince(start, state.iterations()) / floorMicroseconds;
    }
}
BENCHMARK(publish)->Unit(benchmark::kMicrosecond);

void residentMemoryOver10000Publishes(benchmark::State& state) {
    PublishingHelper publishing;
    if (!publishing.prepare(state)) {
        return;
    }
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        before = residentKiB();
        for (int publish = 0; publish < 10'000; ++publish) {
            publishing.helper->publish(publishing.url);
        }
        after = residentKiB();
    }
    state.counters["rss_before_KiB"] = before;
    state.counters["rss_after_KiB"] = after;
    state.counters["rss_growth_KiB"] = after - before;
}
BENCHMARK(residentMemoryOver10000Publishes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
