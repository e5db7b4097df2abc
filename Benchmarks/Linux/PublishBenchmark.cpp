// The sensor helper's publish step (both samples, the feed document, the atomic replacement of
// the file) with the example SMC image, into a container on tmpfs as a runtime directory is. The
// goal is well under 100 µs per publish. A second benchmark runs 10,000 publishes and reports
// the resident memory before and after, which must stay flat.
#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>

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

void publish(benchmark::State& state) {
    PublishingHelper publishing;
    if (!publishing.prepare(state)) {
        return;
    }
    for (auto _ : state) {
        publishing.helper->publish(publishing.url);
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
