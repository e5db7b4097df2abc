// The smallest monitor: two samples half a second apart (CPU load is measured between two), then
// the figures this machine has. Fails when the memory, which every machine has, cannot be read.
#include <chrono>
#include <cstdio>
#include <thread>

#include "OrrelinCore/Formatting.hpp"
#include "OrrelinCore/SystemSampler.hpp"

int main() {
    using namespace orrelin;
    SystemSampler sampler(std::chrono::seconds(60), SensorSource::direct());
    static_cast<void>(sampler.sample());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const SystemSnapshot snapshot = sampler.sample();
    if (snapshot.cpu) {
        std::printf("CPU     %s busy\n", Formatting::percent(snapshot.cpu->busy(), 1).c_str());
    }
    if (snapshot.memory) {
        std::printf("Memory  %s of %s\n", Formatting::bytes(snapshot.memory->used, true).c_str(),
                    Formatting::bytes(snapshot.memory->total, true).c_str());
    }
    std::printf("Volumes %zu\n", snapshot.volumes.size());
    return snapshot.memory ? 0 : 1;
}
