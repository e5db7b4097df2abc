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

// Makes the entries that are read the history's new reading, in list order, a later entry of
// the same name replacing an earlier one.
void collect(const std::vector<platform::InterfaceAddress>& entries,
             detail::CounterHistory& history) {
    history.begin();
    for (const platform::InterfaceAddress& entry : entries) {
        if (isRead(entry)) {
            history.add(entry.name, entry.data->ibytes, entry.data->obytes);
        }
    }
    history.finish();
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
        detail::CounterHistory history;
        collect(entries, history);
        std::map<std::string, Counters> counters;
        for (std::size_t i = 0; i < history.size(); ++i) {
            counters[history[i].name] = Counters{history[i].first, history[i].second};
        }
        return counters;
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
            collect(entries_, history_);
        } else {
            // An unreadable list counts as no interfaces: zero now, and the next call has
            // nothing to compare with either.
            history_.begin();
            history_.finish();
        }

        std::optional<NetworkThroughput> throughput;
        if (previousInstant_) {
            throughput = detail::throughputOver(history_, now - *previousInstant_,
                                                &NetworkThroughput::interfaces,
                                                &NetworkThroughput::bytesInPerSecond,
                                                &NetworkThroughput::bytesOutPerSecond);
        }
        // Every call, with or without a result, starts the next interval from this reading.
        history_.advance();
        previousInstant_ = now;
        return throughput;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orrelin
