#include "OrrelinCore/Samplers/NetworkSampler.hpp"

#include <algorithm>
#include <charconv>
#include <string>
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

// An interface's key in the history: its name and, where the list gives one, its index after a
// NUL (which no name holds). Two interfaces that swap names between two readings ("ip link set
// name") keep their indexes, so neither is compared with the other's counters, which would
// show a rate of whatever separates them.
std::string_view historyKey(const platform::InterfaceAddress& entry, std::string& key) {
    key.assign(entry.name);
    if (entry.index != 0) {
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof digits, entry.index);
        key += '\0';
        key.append(digits, written.ptr);
    }
    return key;
}

// The interface's name in a history key.
std::string_view nameOf(std::string_view key) {
    return key.substr(0, key.find('\0'));
}

// Makes the entries that are read the history's new reading, in list order, a later entry of
// the same name (and index) replacing an earlier one. An entry whose list counters are narrow
// gets its whole ones from the platform where it can; an interface gone meanwhile is left out
// of this reading.
void collect(const std::vector<platform::InterfaceAddress>& entries,
             platform::InterfaceAddresses& interfaces, detail::CounterHistory& history,
             std::string& key) {
    history.begin();
    for (const platform::InterfaceAddress& entry : entries) {
        if (!isRead(entry)) {
            continue;
        }
        platform::LinkData data = *entry.data;
        if (data.bits < 64 &&
            interfaces.wholeCounters(entry, data) == platform::WholeCounters::gone) {
            continue;
        }
        history.add(historyKey(entry, key), data.ibytes, data.obytes, data.bits);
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
        std::string key;
        collect(entries, *interfaces, history, key);
        std::map<std::string, Counters> counters;
        for (std::size_t i = 0; i < history.size(); ++i) {
            counters[std::string(nameOf(history[i].name))] =
                Counters{history[i].first, history[i].second, history[i].bits};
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
            collect(entries_, *interfaces_, history_, key_);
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
            if (throughput) {
                for (InterfaceThroughput& interface : throughput->interfaces) {
                    interface.name = std::string(nameOf(interface.name));  // the key less its index
                }
            }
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
