// What drawing one frame costs the monitor, the snapshot given: the 80-column text view, the
// JSON line (new, and into the buffer --json keeps), and the Prometheus exposition with and without its atomic file replacement. The
// snapshot is a busy laptop with 16 processors, 6 volumes, 12 temperature sensors and 2 fans.
// Drawing must cost far less than sampling (SystemSamplingBenchmark); heap allocations are
// counted per frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>  // mkdtemp on Linux
#include <unistd.h>  // mkdtemp on macOS

#include <filesystem>
#include <string>

#include "OrrelinMonitor/AtomicFile.hpp"
#include "OrrelinMonitor/JSONLine.hpp"
#include "OrrelinMonitor/MonitorSnapshots.hpp"
#include "OrrelinMonitor/PrometheusExposition.hpp"
#include "OrrelinMonitor/TextView.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace {

using namespace orrelin;

SystemSnapshot benchSnapshot() {
    SystemSnapshot snapshot = testing::laptopSnapshot(16);
    snapshot.volumes = testing::sixVolumes();
    // A figure at each alert level, so that the markers and the legend are drawn too.
    snapshot.cpu->user = 0.75;
    return snapshot;
}

template <class Draw>
void measure(benchmark::State& state, Draw draw) {
    std::size_t bytes = 0;
    const long long before = testing::allocationCount();
    for (auto _ : state) {
        const auto& text = draw();  // a new string, or a buffer kept from frame to frame
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    const long long allocations = testing::allocationCount() - before;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}

void textFrame(benchmark::State& state) {
    const SystemSnapshot snapshot = benchSnapshot();
    const SystemInfo machine = testing::laptopMachine();
    monitor::TextViewSettings settings;
    settings.colour = state.range(0) != 0;
    measure(state, [&] { return monitor::renderText(snapshot, machine, settings); });
}
BENCHMARK(textFrame)->ArgName("colour")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void jsonLine(benchmark::State& state) {
    const SystemSnapshot snapshot = benchSnapshot();
    const SystemInfo machine = testing::laptopMachine();
    const monitor::Thresholds thresholds;
    measure(state, [&] { return monitor::renderJSONLine(snapshot, machine, thresholds); });
}
BENCHMARK(jsonLine)->Unit(benchmark::kMicrosecond);

// The JSON line as --json writes it: into one buffer kept from frame to frame.
void jsonLineIntoBuffer(benchmark::State& state) {
    const SystemSnapshot snapshot = benchSnapshot();
    const SystemInfo machine = testing::laptopMachine();
    const monitor::Thresholds thresholds;
    std::string line;
    measure(state, [&]() -> const std::string& {
        monitor::renderJSONLine(line, snapshot, machine, thresholds);
        return line;
    });
}
BENCHMARK(jsonLineIntoBuffer)->Unit(benchmark::kMicrosecond);

void prometheusExposition(benchmark::State& state) {
    const SystemSnapshot snapshot = benchSnapshot();
    const SystemInfo machine = testing::laptopMachine();
    const monitor::Thresholds thresholds;
    measure(state, [&] { return monitor::renderPrometheus(snapshot, machine, thresholds); });
}
BENCHMARK(prometheusExposition)->Unit(benchmark::kMicrosecond);

// The exposition written as --prometheus writes it: a temporary file and a rename, in a
// directory of the benchmark's own under the temporary directory.
void prometheusWrite(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orrelin-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(pattern) / "orrelin.prom";
    const SystemSnapshot snapshot = benchSnapshot();
    const SystemInfo machine = testing::laptopMachine();
    const monitor::Thresholds thresholds;
    bool failed = false;
    measure(state, [&] {
        std::string text = monitor::renderPrometheus(snapshot, machine, thresholds);
        failed = failed || monitor::replaceFile(file, text).has_value();
        return text;
    });
    std::filesystem::remove_all(pattern);
    if (failed) {
        state.SkipWithError("the file could not be written");
    }
}
BENCHMARK(prometheusWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
