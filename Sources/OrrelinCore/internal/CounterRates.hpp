// The throughput of cumulative counters over one interval, built the one way for the network
// sampler (bytes received and sent per interface) and the disk throughput sampler (bytes read and
// written per disk): the interval in seconds, each entry's rates from CounterHistory, and the
// sums over the entries that have both. Not installed.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "OrrelinCore/internal/CounterHistory.hpp"

namespace orrelin::detail {

// A duration in seconds as a 64-bit float, negative for a negative duration. Whole seconds and
// the fraction are converted apart, so a long interval keeps its sub-second precision as far as
// a double can hold it.
template <class Rep, class Period>
[[nodiscard]] constexpr double seconds(std::chrono::duration<Rep, Period> duration) {
    if constexpr (std::chrono::treat_as_floating_point_v<Rep> || Period::num != 1) {
        // Already floating, or ticks of a second or longer: there is no fraction to keep apart.
        return std::chrono::duration<double>(duration).count();
    } else {
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
        return static_cast<double>(whole.count()) +
               std::chrono::duration<double>(duration - whole).count();
    }
}

// The throughput of `history`'s new reading (after finish()) over `interval`: in `list`, one
// `Entry{name, first rate, second rate, first total, second total}` per entry, in the reading's
// order, with its `counterBits` the reading's width where Entry has one; in `firstSum` and
// `secondSum`, the sums of the rates of the entries that have both.
// Absent when the interval is not above zero (the clock did not move on), since no rate can be
// taken over it. Allocates the list.
template <typename Throughput, typename Entry, class Rep, class Period>
[[nodiscard]] std::optional<Throughput> throughputOver(
    const CounterHistory& history, std::chrono::duration<Rep, Period> interval,
    std::vector<Entry> Throughput::*list, double Throughput::*firstSum,
    double Throughput::*secondSum) {
    const double elapsed = seconds(interval);
    if (!(elapsed > 0)) {
        return std::nullopt;
    }
    Throughput result;
    std::vector<Entry>& entries = result.*list;
    entries.reserve(history.size());
    const CounterHistory::Sums sums = history.sumRates(
        elapsed, [&](const CounterHistory::Reading& reading, const CounterHistory::Rates& rates) {
            entries.push_back({reading.name, rates.first, rates.second, reading.first,
                               reading.second});
            // An entry that says how wide its totals are (an interface's may be 32-bit).
            if constexpr (requires(Entry& entry) { entry.counterBits = reading.bits; }) {
                entries.back().counterBits = reading.bits;
            }
        });
    result.*firstSum = sums.first;
    result.*secondSum = sums.second;
    return result;
}

}  // namespace orrelin::detail
