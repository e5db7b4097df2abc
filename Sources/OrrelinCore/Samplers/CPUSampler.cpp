// CPU load: the arithmetic between two counter readings and the sampler that keeps the previous
// reading between calls.
#include "OrrelinCore/Samplers/CPUSampler.hpp"

#include <utility>

#include "OrrelinPlatform/HostStatistics.hpp"

namespace orrelin {
namespace {

// One processor's counter increases between two readings.
struct TickDeltas {
    std::uint64_t user;
    std::uint64_t system;
    std::uint64_t idle;
    std::uint64_t nice;

    // Four increases below 2^32 each: the 64-bit sum cannot wrap.
    [[nodiscard]] std::uint64_t total() const { return user + system + idle + nice; }
};

// Unsigned 32-bit subtraction is modulo 2^32, which is exactly how a wrapped counter must be
// read; the casts keep any promotion from turning it into a signed difference.
std::uint64_t increase(std::uint32_t earlier, std::uint32_t later) {
    return static_cast<std::uint32_t>(later - earlier);
}

TickDeltas deltas(const CPUTicks& from, const CPUTicks& to) {
    return {increase(from.user, to.user), increase(from.system, to.system),
            increase(from.idle, to.idle), increase(from.nice, to.nice)};
}

}  // namespace

namespace CPUMath {

std::optional<CPUFractions> fractions(const CPUTicks& from, const CPUTicks& to) {
    const TickDeltas d = deltas(from, to);
    const std::uint64_t total = d.total();
    if (total == 0) {
        return std::nullopt;
    }
    const auto t = static_cast<double>(total);
    return CPUFractions{static_cast<double>(d.user + d.nice) / t, static_cast<double>(d.system) / t,
                        static_cast<double>(d.idle) / t};
}

std::optional<CPUUsage> usage(std::span<const CPUTicks> from, std::span<const CPUTicks> to) {
    if (to.empty() || from.size() != to.size()) {
        return std::nullopt;
    }
    CPUUsage result;
    // Sized once and written in place: the loop runs once per processor per sample.
    result.perCoreBusy.resize(to.size());
    for (std::size_t i = 0; i < to.size(); ++i) {
        const TickDeltas d = deltas(from[i], to[i]);
        const std::uint64_t total = d.total();
        if (total == 0) {
            // A processor that did not tick was idle the whole time, as far as anyone can tell.
            result.idle += 1;
            continue;  // its busy fraction stays 0
        }
        const auto t = static_cast<double>(total);
        result.user += static_cast<double>(d.user + d.nice) / t;
        result.system += static_cast<double>(d.system) / t;
        result.idle += static_cast<double>(d.idle) / t;
        // One division of the busy ticks by the total, never the sum of two rounded fractions:
        // a quotient of integers no larger than the divisor cannot come out above 1.
        result.perCoreBusy[i] = static_cast<double>(d.user + d.nice + d.system) / t;
    }
    const auto count = static_cast<double>(to.size());
    result.user /= count;
    result.system /= count;
    result.idle /= count;
    return result;
}

}  // namespace CPUMath

CPUSampler::CPUSampler() : CPUSampler(platform::machineHostStatistics()) {}

CPUSampler::CPUSampler(std::shared_ptr<platform::HostStatistics> host) : host_(std::move(host)) {}

CPUSampler::~CPUSampler() = default;

std::optional<std::vector<CPUTicks>> CPUSampler::readTicks() {
    std::vector<CPUTicks> ticks;
    if (!platform::machineHostStatistics()->processorLoad(ticks)) {
        return std::nullopt;
    }
    return ticks;
}

std::optional<CPUUsage> CPUSampler::sample() noexcept {
    try {
        if (!host_ || !host_->processorLoad(current_)) {
            return std::nullopt;  // previous_ stays, so the next reading spans both intervals
        }
        std::optional<CPUUsage> usage = CPUMath::usage(previous_, current_);
        std::uint64_t ticksPerSecond = 0;
        if (usage && host_->processorModeTicks(modes_, ticksPerSecond) && ticksPerSecond > 0 &&
            modes_.size() == current_.size()) {
            usage->processorSeconds.reserve(modes_.size());
            const auto hz = static_cast<double>(ticksPerSecond);
            for (const CPUModeTicks& mode : modes_) {
                usage->processorSeconds.push_back(
                    {static_cast<double>(mode.user) / hz, static_cast<double>(mode.nice) / hz,
                     static_cast<double>(mode.system) / hz, static_cast<double>(mode.idle) / hz,
                     static_cast<double>(mode.iowait) / hz, static_cast<double>(mode.irq) / hz,
                     static_cast<double>(mode.softirq) / hz, static_cast<double>(mode.steal) / hz});
            }
        }
        // Whatever the result, these counters are the base of the next interval; a change in
        // the number of processors is absent once and then measured against the new list.
        std::swap(previous_, current_);
        return usage;
    } catch (...) {
        // Only allocating the result can throw; previous_ is then already up to date or intact.
        return std::nullopt;
    }
}

}  // namespace orrelin
