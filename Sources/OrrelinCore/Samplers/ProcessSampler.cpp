/*
 * Counts processes and threads, and ranks processes by CPU share and by resident memory. A share
 * needs two samples: each ProcessSampler call lists the table, compares every record's CPU time
 * with the pid-sorted baseline of the call before, then makes the new list the next baseline. The
 * ranking sorts indexes into the listed records, so full usage entries are built only for those
 * that make a list. Record, share and index buffers are members reused from call to call, which is
 * why calls must not overlap.
 */
#include "OrrelinCore/Samplers/ProcessSampler.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace orrelin {

namespace {

ProcessState stateOf(char letter) {
    switch (letter) {
        case 'R':
            return ProcessState::running;
        case 'S':
            return ProcessState::sleeping;
        case 'D':
            return ProcessState::waiting;
        case 'T':
        case 't':
            return ProcessState::stopped;
        case 'Z':
            return ProcessState::zombie;
        case 'I':
            return ProcessState::idle;
        default:
            return ProcessState::unknown;
    }
}

ProcessCounts countsOf(const platform::ProcessCountValues& values) {
    return {values.processes, values.threads, values.running, values.blocked};
}

}  // namespace

ProcessCountSampler::ProcessCountSampler() : ProcessCountSampler(platform::machineProcessTable()) {}

ProcessCountSampler::ProcessCountSampler(std::shared_ptr<platform::ProcessTable> source,
                                         std::shared_ptr<platform::HostStatistics> host)
    : source_(std::move(source)), host_(std::move(host)) {}

ProcessCountSampler::~ProcessCountSampler() = default;

std::optional<ProcessCounts> ProcessCountSampler::sample() noexcept {
    try {
        if (!source_) {
            return std::nullopt;
        }
        ProcessCounts counts = countsOf(source_->counts());
        // The table's own blocked count wins; the host's figure only fills a gap.
        if (!counts.blocked && host_) {
            counts.blocked = host_->threadsBlockedOnIO();
        }
        if (counts == ProcessCounts{}) {
            return std::nullopt;
        }
        return counts;
    } catch (...) {
        return std::nullopt;
    }
}

ProcessSampler::ProcessSampler(std::size_t count)
    : ProcessSampler(count, platform::machineProcessTable(), platform::machineClock()) {}

ProcessSampler::ProcessSampler(std::size_t count, std::shared_ptr<platform::ProcessTable> source,
                               std::shared_ptr<platform::Clock> clock)
    : count_(count), source_(std::move(source)), clock_(std::move(clock)) {}

ProcessSampler::~ProcessSampler() = default;

// Finds the record's pid in previous_ by binary search, so previous_ must be sorted by pid, and
// `seconds` must be above zero. A counter that went backwards gives no share, since the unsigned
// subtraction would wrap to a huge number.
std::optional<double> ProcessSampler::shareOf(const platform::ProcessRecord& record,
                                              double seconds) const {
    const auto before = std::lower_bound(
        previous_.begin(), previous_.end(), record.pid,
        [](const Previous& previous, std::int32_t pid) { return previous.pid < pid; });
    // A pid taken over by a new process (another start) has no share: the old owner's time
    // says nothing about it.
    if (before == previous_.end() || before->pid != record.pid ||
        before->startKey != record.startKey || !before->cpuNanoseconds || !record.cpuNanoseconds ||
        *record.cpuNanoseconds < *before->cpuNanoseconds) {
        return std::nullopt;
    }
    // Nanoseconds to seconds, then per second of the interval: 3000000000 ns used over 2 s gives
    // 1.5, one and a half processors.
    return static_cast<double>(*record.cpuNanoseconds - *before->cpuNanoseconds) / 1e9 / seconds;
}

// Looks each uid up once and keeps the answer for the sampler's life, an absent name included, so
// a uid without a name is not asked for again. The reference stays valid as users_ grows, because
// map insertion moves no element.
const std::optional<std::string>& ProcessSampler::userOf(std::uint32_t uid) {
    auto found = users_.find(uid);
    if (found == users_.end()) {
        found = users_.emplace(uid, source_->userName(uid)).first;
    }
    return found->second;
}

ProcessUsage ProcessSampler::usageOf(const platform::ProcessRecord& record,
                                     std::optional<double> cpu) {
    ProcessUsage usage;
    usage.pid = record.pid;
    usage.parentPid = record.parentPid;
    usage.name = record.name;
    usage.uid = record.uid;
    if (record.uid) {
        usage.user = userOf(*record.uid);
    }
    usage.state = stateOf(record.state);
    usage.cpu = cpu;
    usage.residentBytes = record.residentBytes;
    usage.threads = record.threads;
    usage.startTime = record.startTime;
    return usage;
}

std::optional<Processes> ProcessSampler::sample() noexcept {
    try {
        if (!source_ || !clock_) {
            return std::nullopt;
        }
        const auto now = clock_->continuousNow();
        if (!source_->list(records_)) {
            // Without a list there is no baseline for the next interval, so both halves of it go
            // and the next successful call starts afresh as a first one.
            previous_.clear();
            lastTime_.reset();
            return std::nullopt;
        }
        current_.clear();
        for (const platform::ProcessRecord& record : records_) {
            current_.push_back({record.pid, record.startKey, record.cpuNanoseconds});
        }
        // shareOf searches this list by pid once it has become previous_.
        std::sort(current_.begin(), current_.end(),
                  [](const Previous& a, const Previous& b) { return a.pid < b.pid; });

        const std::optional<platform::ContinuousClock::time_point> last = lastTime_;
        lastTime_ = now;
        // With no earlier time, or a clock that has not advanced, there is no interval to divide
        // by; this list still becomes the baseline for the next call.
        if (!last || now <= *last) {
            std::swap(previous_, current_);
            return std::nullopt;
        }
        const double seconds = std::chrono::duration<double>(now - *last).count();

        // shares_ runs parallel to records_: the same index means the same process in both.
        shares_.clear();
        for (const platform::ProcessRecord& record : records_) {
            shares_.push_back(shareOf(record, seconds));
        }
        // Must follow the shares, which are measured against the old baseline. Swapping instead of
        // copying keeps both buffers' capacity for later calls.
        std::swap(previous_, current_);

        Processes processes;
        processes.counts = countsOf(source_->counts());
        if (!processes.counts.processes) {
            processes.counts.processes = records_.size();  // the list is the count
        }
        // Fills `into` with the best count_ eligible processes. order_ is rebuilt on each use, so
        // one buffer serves both rankings.
        const auto top = [&](auto higher, auto eligible, std::vector<ProcessUsage>& into) {
            order_.clear();
            for (std::size_t i = 0; i < records_.size(); ++i) {
                if (eligible(i)) {
                    order_.push_back(i);
                }
            }
            const std::size_t kept = std::min(count_, order_.size());
            // Only the first `kept` places need to be in order; the rest of order_ is left
            // unsorted.
            std::partial_sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(kept),
                              order_.end(), [&](std::size_t a, std::size_t b) {
                                  // The two answers differ only when one side really ranks higher.
                                  // On a tie the lower pid goes first: with equal shares, pid 12
                                  // precedes pid 40.
                                  if (higher(a, b) != higher(b, a)) {
                                      return higher(a, b);
                                  }
                                  return records_[a].pid < records_[b].pid;
                              });
            into.reserve(kept);
            for (std::size_t i = 0; i < kept; ++i) {
                into.push_back(usageOf(records_[order_[i]], shares_[order_[i]]));
            }
        };
        // The filter admits only indexes that have a share, which the dereferences in the
        // comparison rely on.
        top([&](std::size_t a, std::size_t b) { return *shares_[a] > *shares_[b]; },
            [&](std::size_t i) { return shares_[i].has_value(); }, processes.byCPU);
        top(
            [&](std::size_t a, std::size_t b) {
                return records_[a].residentBytes.value_or(0) >
                       records_[b].residentBytes.value_or(0);
            },
            [&](std::size_t i) { return records_[i].residentBytes.has_value(); },
            processes.byMemory);
        return processes;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orrelin
