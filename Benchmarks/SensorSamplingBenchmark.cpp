// What one sensor sample costs on a Linux machine served by the hwmon transport: a temperature
// sample plus a fan sample after discovery, over a fixture tree of 24 temperature sensors on
// several chips and 2 fans, through the real samplers, client, bridge and transport. The goal is
// under 40 µs for the pair. Heap allocations are counted per pair; reading one key through the
// bridge alone must allocate nothing, which the second benchmark shows.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "OrrelinCore/Samplers/FanSampler.hpp"
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"
#include "SMCShim/SMCShim.h"
#include "SMCShim/Transport/KeyStore.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"

namespace {

std::atomic<long long> gAllocations{0};

}  // namespace

// Every allocation of the process goes through here, so the loops below can count their own.
// GCC takes the free() in a replaced operator delete for a mismatch with new; it is the pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return ::operator new(size, nothrow);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    ::operator delete(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    ::operator delete(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    ::operator delete(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    ::operator delete(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    ::operator delete(memory);
}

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

    long long before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        std::optional<orrelin::Temperatures> t = temperatures.sample();
        std::optional<orrelin::Fans> f = fans.sample();
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(f);
    }
    long long allocations = gAllocations.load(std::memory_order_relaxed) - before;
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
    long long before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        kern_return_t status = smc_read(connection, key, 4, data);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(data);
    }
    long long allocations = gAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocations_per_read"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    smc_close(connection);
}
BENCHMARK(oneKeyReadThroughTheBridge)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
