// What one sensor sample costs on a Linux machine served by the hwmon transport: a temperature
// sample plus a fan sample after discovery, over a fixture tree of 24 temperature sensors on
// several chips and 2 fans, through the real samplers, client, bridge and transport. The goal is
// under 40 µs for the pair. Heap allocations are counted per pair; reading one key through the
// bridge alone must allocate nothing, which the second benchmark shows.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "OrrelinCore/Samplers/FanSampler.hpp"
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"
#include "SMCShim/SMCShim.h"
#include "SMCShim/Transport/KeyStore.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace {

const std::filesystem::path kBenchTree =
    std::filesystem::path(ORRELIN_FIXTURES_DIR) / "hwmon-bench";

// Every SMC connection opened while it lives is served by the hwmon fixture tree.
class HwmonFixtureSMC {
public:
    HwmonFixtureSMC() {
        orrelin::smc::setTransportOpener(
            [] { return orrelin::smc::openHwmonTransport(kBenchTree); });
    }
    ~HwmonFixtureSMC() { orrelin::smc::setTransportOpener(nullptr); }
    HwmonFixtureSMC(const HwmonFixtureSMC&) = delete;
    HwmonFixtureSMC& operator=(const HwmonFixtureSMC&) = delete;
};

void temperatureAndFanSample(benchmark::State& state) {
    HwmonFixtureSMC smc;
    orrelin::TemperatureSampler temperatures;
    orrelin::FanSampler fans;
    // Discovery happens on the first call and is not what is measured.
    std::optional<orrelin::Temperatures> firstTemperatures = temperatures.sample();
    std::optional<orrelin::Fans> firstFans = fans.sample();
    if (!firstTemperatures || firstTemperatures->readings.size() != 24 || !firstFans ||
        firstFans->readings.size() != 2) {
        state.SkipWithError("the fixture did not give 24 temperatures and 2 fans");
        return;
    }

    long long before = orrelin::testing::allocationCount();
    for (auto _ : state) {
        std::optional<orrelin::Temperatures> t = temperatures.sample();
        std::optional<orrelin::Fans> f = fans.sample();
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(f);
    }
    long long allocations = orrelin::testing::allocationCount() - before;
    state.counters["allocations_per_pair"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["keys_read_per_pair"] = 26;
}
BENCHMARK(temperatureAndFanSample)->Unit(benchmark::kMicrosecond);

void oneKeyReadThroughTheBridge(benchmark::State& state) {
    HwmonFixtureSMC smc;
    io_connect_t connection = 0;
    if (smc_open(&connection) != 0) {
        state.SkipWithError("no SMC service from the fixture");
        return;
    }
    const std::uint32_t key = orrelin::smc::fourCharCode("TC00");
    std::uint8_t data[32];
    long long before = orrelin::testing::allocationCount();
    for (auto _ : state) {
        kern_return_t status = smc_read(connection, key, 4, data);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(data);
    }
    long long allocations = orrelin::testing::allocationCount() - before;
    state.counters["allocations_per_read"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    smc_close(connection);
}
BENCHMARK(oneKeyReadThroughTheBridge)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
