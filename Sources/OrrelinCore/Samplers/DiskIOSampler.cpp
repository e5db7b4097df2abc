#include "OrrelinCore/Samplers/DiskIOSampler.hpp"

#include <algorithm>
#include <utility>

#include "OrrelinCore/internal/CounterRates.hpp"

namespace orrelin {
namespace {

DiskOperationTotals totals(const platform::DiskOperations& operations) {
    return {operations.readsCompleted, operations.writesCompleted,
            static_cast<double>(operations.readMilliseconds) / 1000,
            static_cast<double>(operations.writeMilliseconds) / 1000,
            static_cast<double>(operations.busyMilliseconds) / 1000};
}

// Gives each disk of the result the operation counters of this reading. The two lists are in
// one order unless the platform named a disk twice; then each name takes its last reading, as
// its bytes do.
void attachOperations(std::vector<DiskActivity>& result,
                      const std::vector<platform::DiskCounters>& disks) {
    const bool sameOrder =
        result.size() == disks.size() &&
        std::equal(result.begin(), result.end(), disks.begin(),
                   [](const DiskActivity& a, const platform::DiskCounters& b) {
                       return a.name == b.name;
                   });
    for (std::size_t i = 0; i < result.size(); ++i) {
        const platform::DiskCounters* counters = sameOrder ? &disks[i] : nullptr;
        if (!sameOrder) {
            for (const platform::DiskCounters& disk : disks) {
                if (disk.name == result[i].name) {
                    counters = &disk;
                }
            }
        }
        if (counters != nullptr && counters->operations) {
            result[i].operations = totals(*counters->operations);
        }
    }
}

}  // namespace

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
            if (throughput) {
                attachOperations(throughput->disks, disks_);
            }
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
