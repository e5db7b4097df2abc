// What a snapshot costs through the C interface next to SystemSampler::sample() itself. The two
// run alternately within each iteration, each on its own sampler of this machine in the steady
// state (direct sensors, volumes not due), so that both see the same load on a shared machine;
// the iteration's time is the C call's, and "vs_cpp" is the C interface's time over the C++
// library's in the same run. The goal: 1.1 or less. The C side does what an application does
// with a snapshot: takes it, reads its records and frees it.
#include <benchmark/benchmark.h>
#include <orrelin.h>

#include <chrono>

#include "OrrelinCore/SystemSampler.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double readRecords(const orrelin_snapshot* snapshot) {
    const orrelin_cpu_usage* cpu = nullptr;
    const orrelin_memory_usage* memory = nullptr;
    std::size_t volumes = 0;
    orrelin_snapshot_cpu(snapshot, &cpu);
    orrelin_snapshot_memory(snapshot, &memory);
    orrelin_snapshot_volume_count(snapshot, &volumes);
    return (cpu ? cpu->busy : 0) + (memory ? static_cast<double>(memory->used) : 0) +
           static_cast<double>(volumes);
}

void snapshotThroughTheCInterface(benchmark::State& state) {
    orrelin::SystemSampler reference(24h, orrelin::SensorSource::direct());
    orrelin_sampler* sampler = nullptr;
    if (orrelin_sampler_create(86400, ORRELIN_SENSOR_SOURCE_DIRECT, nullptr, &sampler) !=
        ORRELIN_OK) {
        state.SkipWithError("orrelin_sampler_create failed");
        return;
    }
    for (int i = 0; i < 3; ++i) {  // primes the rate samplers and every buffer
        benchmark::DoNotOptimize(reference.sample());
        orrelin_snapshot* snapshot = nullptr;
        orrelin_sampler_sample(sampler, &snapshot);
        orrelin_snapshot_free(snapshot);
    }
    std::chrono::duration<double> cppTime{0};
    std::chrono::duration<double> cTime{0};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(reference.sample());
        const Clock::time_point middle = Clock::now();
        orrelin_snapshot* snapshot = nullptr;
        orrelin_sampler_sample(sampler, &snapshot);
        benchmark::DoNotOptimize(readRecords(snapshot));
        orrelin_snapshot_free(snapshot);
        const Clock::time_point end = Clock::now();
        cppTime += middle - start;
        cTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    orrelin_sampler_destroy(sampler);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["cpp_us"] = cppTime.count() * 1e6 / iterations;
    state.counters["c_us"] = cTime.count() * 1e6 / iterations;
    state.counters["vs_cpp"] = cTime / cppTime;
}
BENCHMARK(snapshotThroughTheCInterface)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
