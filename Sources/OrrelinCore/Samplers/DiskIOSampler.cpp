#include "OrrelinCore/Samplers/DiskIOSampler.hpp"

#include <utility>

#include "OrrelinCore/internal/CounterRates.hpp"

namespace orrelin {

DiskIOSampler::DiskIOSampler()
    : DiskIOSampler(platform::machineBlockStorage(), platform::machineClock()) {}

DiskIOSampler::DiskIOSampler(std::shared_ptr<platform::BlockStorage> storage,
                             std::shared_ptr<platform::Clock> clock)
    : storage_(std::move(storage)), clock_(std::move(clock)) {}

DiskIOSampler::~DiskIOSampler() = default;

std::optional<DiskThroughput> DiskIOSampler::sample() noexcept {
    try {
        if (!clock_ || !storage_) {
            return std::nullopt;
        }
        // The instant first, then the counters, as the network sampler does.
        const platform::ContinuousClock::time_point now = clock_->continuousNow();
        history_.begin();
        const bool read = storage_->read(disks_);
        if (read) {
            for (const platform::DiskCounters& disk : disks_) {
                history_.add(disk.name, disk.bytesRead, disk.bytesWritten);
            }
        }
        history_.finish();

        std::optional<DiskThroughput> throughput;
        if (previousInstant_ && read && history_.size() > 0) {
            throughput = detail::throughputOver(history_, now - *previousInstant_,
                                                &DiskThroughput::disks,
                                                &DiskThroughput::bytesReadPerSecond,
                                                &DiskThroughput::bytesWrittenPerSecond);
        }
        // Every call starts the next interval from this reading; an unreadable one leaves an
        // empty reading, so the disks after it have no rate until the one after.
        history_.advance();
        previousInstant_ = now;
        return throughput;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orrelin
