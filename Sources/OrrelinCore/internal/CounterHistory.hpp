// The two readings behind a rate of cumulative counters: the named pairs of counters of this
// reading, in the order the platform lists them, and those of the previous one, looked up by
// name. The network sampler (bytes received and sent per interface) and the disk throughput
// sampler (bytes read and written per disk) share it, so both follow one rule for counters that
// go backwards and for names that appear twice. Not installed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orrelin::detail {

// The increase of a 64-bit cumulative counter; absent when it went backwards. A 64-bit byte
// counter does not wrap in the life of a machine (2^64 bytes at 100 GB/s take 5.8 years), so a
// smaller value means the counter started again (an interface re-created, a driver reset, a
// disk removed and another given its name): the increase over that interval is unknown, and
// reading it as a wrap would report up to 2^64 bytes that never passed.
[[nodiscard]] constexpr std::optional<std::uint64_t> increase(std::uint64_t previous,
                                                              std::uint64_t current) {
    if (current < previous) {
        return std::nullopt;
    }
    return current - previous;
}

// The increase of a counter of which only the low `bits` bits (1 to 64) are known: current −
// previous modulo 2^bits. Such a counter wraps in normal use (a 32-bit byte counter every 4 GiB),
// so a smaller value is a wrap, never a reset; the increase is right as long as the counter
// wrapped at most once in the interval.
[[nodiscard]] constexpr std::uint64_t wrappingIncrease(std::uint64_t previous,
                                                       std::uint64_t current, unsigned bits) {
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    return (current - previous) & mask;
}

class CounterHistory {
public:
    struct Reading {
        std::string name;
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        unsigned bits = 64;  // how many low bits of the counters are known (both the same)
    };

    // The rates of one reading over the interval since the previous one.
    struct Rates {
        std::optional<double> first;
        std::optional<double> second;
    };

    // Starts a new reading; the previous one stays for lookups.
    void begin() { count_ = 0; }

    // Adds a named pair to the new reading, of which the low `bits` bits are known (64: whole
    // counters). A name that was already added keeps its place and takes the later values.
    // Reuses the storage of earlier readings, so once the lists have grown to the machine's
    // devices nothing is allocated (the names fit a string's inline storage).
    void add(std::string_view name, std::uint64_t first, std::uint64_t second,
             unsigned bits = 64) {
        if (count_ < current_.size()) {
            current_[count_].name.assign(name);
            current_[count_].first = first;
            current_[count_].second = second;
            current_[count_].bits = bits;
        } else {
            current_.push_back({std::string(name), first, second, bits});
        }
        ++count_;
    }

    // Ends the new reading: merges the repeated names and orders the lookup of the next call.
    // A reading that names the same devices in the same order as the previous one (the steady
    // state) takes its order as it is and is matched to it place by place, so a steady call
    // costs one comparison of names per device, not a sort and a search per device.
    void finish() {
        aligned_ = count_ == previousCount_;
        for (std::size_t i = 0; i < count_ && aligned_; ++i) {
            aligned_ = current_[i].name == previous_[i].name;
        }
        if (aligned_) {
            // The previous reading had its repeats merged already, so this one has none.
            order_.assign(previousOrder_.begin(),
                          previousOrder_.begin() + static_cast<std::ptrdiff_t>(count_));
            return;
        }
        sortByName(current_, count_, order_);
        bool repeated = false;
        for (std::size_t i = 1; i < count_ && !repeated; ++i) {
            repeated = current_[order_[i - 1]].name == current_[order_[i]].name;
        }
        if (!repeated) {
            return;
        }
        // Rare (a list that names a device twice): the later values go to the first place,
        // and the other places are dropped.
        std::vector<bool> dropped(count_, false);
        for (std::size_t i = 0; i < count_;) {
            std::size_t end = i + 1;
            while (end < count_ && current_[order_[end]].name == current_[order_[i]].name) {
                ++end;
            }
            Reading& kept = current_[order_[i]];  // the run is ordered by place
            const Reading& last = current_[order_[end - 1]];
            kept.first = last.first;
            kept.second = last.second;
            kept.bits = last.bits;
            for (std::size_t j = i + 1; j < end; ++j) {
                dropped[order_[j]] = true;
            }
            i = end;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            if (!dropped[i]) {
                std::swap(current_[kept++], current_[i]);
            }
        }
        count_ = kept;
        sortByName(current_, count_, order_);
    }

    // The new reading, in the order it was added, after finish().
    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] const Reading& operator[](std::size_t index) const { return current_[index]; }

    // The rates of the new reading's entry `index` over `elapsed` seconds (greater than 0): each
    // absent when the previous reading has no entry of the name (it just appeared) or when
    // either whole counter went backwards, since then neither can be trusted. Where either
    // reading knew fewer bits, the low bits that both know are differenced modulo their width.
    [[nodiscard]] Rates rates(std::size_t index, double elapsed) const {
        const Reading& now = current_[index];
        const Reading* before = aligned_ ? &previous_[index] : previous(now.name);
        if (before == nullptr) {
            return {};
        }
        const unsigned bits = std::min(now.bits, before->bits);
        if (bits < 64) {
            return {static_cast<double>(wrappingIncrease(before->first, now.first, bits)) / elapsed,
                    static_cast<double>(wrappingIncrease(before->second, now.second, bits)) /
                        elapsed};
        }
        const std::optional<std::uint64_t> first = increase(before->first, now.first);
        const std::optional<std::uint64_t> second = increase(before->second, now.second);
        if (!first || !second) {
            return {};
        }
        return {static_cast<double>(*first) / elapsed, static_cast<double>(*second) / elapsed};
    }

    // The sums of the rates over `elapsed` seconds (greater than 0) of the entries that have
    // both, after `each(reading, rates)` has seen every entry of the new reading in order. Taken
    // in floating point: two counters that jump by 2^63 each would wrap a 64-bit sum to nothing.
    struct Sums {
        double first = 0;
        double second = 0;
    };
    template <typename Each>
    Sums sumRates(double elapsed, Each&& each) const {
        Sums sums;
        for (std::size_t i = 0; i < count_; ++i) {
            const Rates entry = rates(i, elapsed);
            if (entry.first && entry.second) {
                sums.first += *entry.first;
                sums.second += *entry.second;
            }
            each(current_[i], entry);
        }
        return sums;
    }

    // Makes the new reading the previous one.
    void advance() {
        aligned_ = false;
        std::swap(current_, previous_);
        std::swap(order_, previousOrder_);
        std::swap(count_, previousCount_);
    }

    // Forgets both readings.
    void clear() {
        aligned_ = false;
        count_ = 0;
        previousCount_ = 0;
        order_.clear();
        previousOrder_.clear();
    }

private:
    static void sortByName(const std::vector<Reading>& readings, std::size_t count,
                           std::vector<std::uint32_t>& order) {
        order.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            order[i] = static_cast<std::uint32_t>(i);
        }
        // By name, then by place, so a repeated name's run is in list order.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int compared = readings[a].name.compare(readings[b].name);
            return compared != 0 ? compared < 0 : a < b;
        });
    }

    [[nodiscard]] const Reading* previous(std::string_view name) const {
        const auto end = previousOrder_.begin() + static_cast<std::ptrdiff_t>(previousCount_);
        const auto found = std::lower_bound(
            previousOrder_.begin(), end, name,
            [&](std::uint32_t index, std::string_view key) { return previous_[index].name < key; });
        if (found == end || previous_[*found].name != name) {
            return nullptr;
        }
        return &previous_[*found];
    }

    std::vector<Reading> current_;
    std::vector<std::uint32_t> order_;
    std::size_t count_ = 0;
    std::vector<Reading> previous_;
    std::vector<std::uint32_t> previousOrder_;
    std::size_t previousCount_ = 0;
    bool aligned_ = false;  // after finish(): entry i of both readings has the same name
};

}  // namespace orrelin::detail
