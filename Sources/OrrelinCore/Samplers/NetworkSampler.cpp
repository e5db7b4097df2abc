#include "OrrelinCore/Samplers/NetworkSampler.hpp"

#include <algorithm>
#include <utility>

#include "OrrelinPlatform/InterfaceAddresses.hpp"

namespace orrelin::NetworkInterfaceFilter {

bool isCounted(std::string_view name) {
    return std::ranges::none_of(
        excludedPrefixes, [name](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace orrelin::NetworkInterfaceFilter

namespace orrelin {
namespace {

// IFF_UP, IFF_LOOPBACK and IFF_RUNNING together; of these only up and running may be set.
constexpr unsigned kStateMask =
    platform::interfaceUp | platform::interfaceLoopback | platform::interfaceRunning;
constexpr unsigned kUpAndRunning = platform::interfaceUp | platform::interfaceRunning;

// Whether an entry of the interface list is read: a link-layer entry of a counted interface
// that is up and running, not a loopback under any name, and that carries its statistics.
bool isRead(const platform::InterfaceAddress& entry) {
    return entry.family == platform::addressFamilyLink &&
           (entry.flags & kStateMask) == kUpAndRunning &&
           NetworkInterfaceFilter::isCounted(entry.name) && entry.data.has_value();
}

// Replaces `counters` with the counters of the entries that are read, sorted by name, a later
// entry of the same name replacing an earlier one. Inserting in place keeps the list sorted
// without a sort's scratch buffer; the names fit the strings' inline storage, so once the list
// has held as many interfaces nothing is allocated.
template <class List>
void collect(const std::vector<platform::InterfaceAddress>& entries, List& counters) {
    counters.clear();
    for (const platform::InterfaceAddress& entry : entries) {
        if (!isRead(entry)) {
            continue;
        }
        const NetworkSampler::Counters value{entry.data->ibytes, entry.data->obytes};
        const auto place = std::lower_bound(
            counters.begin(), counters.end(), entry.name,
            [](const auto& item, std::string_view name) { return item.first < name; });
        if (place != counters.end() && place->first == entry.name) {
            place->second = value;
        } else {
            counters.emplace(place, entry.name, value);
        }
    }
}

}  // namespace

NetworkSampler::NetworkSampler()
    : NetworkSampler(platform::machineInterfaceAddresses(), platform::machineClock()) {}

NetworkSampler::NetworkSampler(std::shared_ptr<platform::InterfaceAddresses> interfaces,
                               std::shared_ptr<platform::Clock> clock)
    : interfaces_(std::move(interfaces)), clock_(std::move(clock)) {}

NetworkSampler::~NetworkSampler() = default;

std::map<std::string, NetworkSampler::Counters> NetworkSampler::readCounters() {
    try {
        const std::shared_ptr<platform::InterfaceAddresses> interfaces =
            platform::machineInterfaceAddresses();
        std::vector<platform::InterfaceAddress> entries;
        if (!interfaces || !interfaces->read(entries)) {
            return {};
        }
        std::vector<std::pair<std::string, Counters>> counters;
        collect(entries, counters);
        return {counters.begin(), counters.end()};
    } catch (...) {
        return {};
    }
}

std::optional<NetworkThroughput> NetworkSampler::sample() noexcept {
    try {
        if (!clock_) {
            return std::nullopt;
        }
        // The instant first, then the counters: bytes that arrive while the list is read count
        // towards the next interval, never towards one they were not measured in.
        const platform::ContinuousClock::time_point now = clock_->continuousNow();
        entries_.clear();
        if (interfaces_ && interfaces_->read(entries_)) {
            collect(entries_, current_);
        } else {
            // An unreadable list counts as no interfaces: zero now, and the next call has
            // nothing to compare with either.
            current_.clear();
        }

        std::optional<NetworkThroughput> throughput;
        if (previousInstant_) {
            const double elapsed = NetworkMath::seconds(now - *previousInstant_);
            if (elapsed > 0) {
                // Both lists are sorted by name: one merge pass pairs the interfaces present in
                // both readings; one that appeared or disappeared adds nothing.
                std::uint64_t received = 0;
                std::uint64_t sent = 0;
                auto before = previous_.begin();
                for (const auto& [name, counters] : current_) {
                    while (before != previous_.end() && before->first < name) {
                        ++before;
                    }
                    if (before != previous_.end() && before->first == name) {
                        received += NetworkMath::delta(before->second.bytesIn, counters.bytesIn);
                        sent += NetworkMath::delta(before->second.bytesOut, counters.bytesOut);
                    }
                }
                throughput = NetworkThroughput{static_cast<double>(received) / elapsed,
                                               static_cast<double>(sent) / elapsed};
            }
        }
        // Every call, with or without a result, starts the next interval from this reading.
        std::swap(previous_, current_);
        previousInstant_ = now;
        return throughput;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orrelin
