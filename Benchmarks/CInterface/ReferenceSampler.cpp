// SystemSampler::sample() behind three C functions, for the Swift package's benchmark, which
// times it against the Swift API in one process. Not part of the library's interface: the
// benchmark loads it by path. A snapshot is taken and dropped, as the Swift side takes one and
// copies it into Swift values.
#include <chrono>
#include <new>

#include "OrrelinCore/SystemSampler.hpp"

extern "C" {

__attribute__((visibility("default"))) void* orrelin_reference_sampler_create(void) {
    using namespace std::chrono_literals;
    return new (std::nothrow) orrelin::SystemSampler(24h, orrelin::SensorSource::direct());
}

__attribute__((visibility("default"))) double orrelin_reference_sampler_sample(void* sampler) {
    const orrelin::SystemSnapshot snapshot =
        static_cast<orrelin::SystemSampler*>(sampler)->sample();
    return snapshot.uptime;
}

__attribute__((visibility("default"))) void orrelin_reference_sampler_destroy(void* sampler) {
    delete static_cast<orrelin::SystemSampler*>(sampler);
}

}  // extern "C"
