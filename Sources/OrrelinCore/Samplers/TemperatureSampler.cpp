// TemperatureSampler: a small state machine (fresh, ready, unavailable) over an SMCClient. Every
// failure inside ends in an absent sample; nothing is thrown or logged.
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"

#include <algorithm>

#include "OrrelinCore/SMC/SMCCodec.hpp"
#include "OrrelinCore/internal/SMCDiscovery.hpp"

namespace orrelin {

std::optional<Temperatures> TemperatureSampler::sample() noexcept {
    try {
        if (!detail::discoveredSMC(client_, keys_, unavailable_, discover)) {
            return std::nullopt;
        }

        std::vector<TemperatureReading> readings;
        readings.reserve(keys_->size());
        for (const Key& key : *keys_) {
            std::optional<double> celsius;
            try {
                celsius =
                    SMCCodec::temperature(key.descriptor.type, client_->readBytes(key.descriptor));
            } catch (const SMCClient::SMCError&) {
                continue;
            }
            if (!celsius || !isPlausibleTemperature(*celsius)) {
                continue;
            }
            readings.push_back(TemperatureReading{key.descriptor.name, key.group, *celsius,
                                                  key.name.chip, key.name.label});
        }
        if (readings.empty()) {
            return std::nullopt;  // only this call; the same keys are read again next time
        }
        return Temperatures(std::move(readings));
    } catch (...) {
        // Running out of memory is the only other way here; the state is left as it was.
        return std::nullopt;
    }
}

std::vector<TemperatureSampler::Key> TemperatureSampler::discover(SMCClient& client) {
    std::vector<SMCKeyDescriptor> listed;
    try {
        listed = client.keys("T");
    } catch (const SMCClient::SMCError&) {
        return {};
    }
    std::vector<Key> kept;
    for (SMCKeyDescriptor& descriptor : listed) {
        // Only these two types decode to temperatures; other "T" keys are never read. A size
        // too small for the type is not judged here: such a key simply never decodes.
        if (descriptor.type != "flt " && descriptor.type != "sp78") {
            continue;
        }
        if (std::optional<SensorGroup> group = SensorClassifier::group(descriptor.name)) {
            SMCSensorName name = client.sensorName(descriptor.name).value_or(SMCSensorName{});
            kept.push_back(Key{std::move(descriptor), *group, std::move(name)});
        }
    }
    // Read the keys in the order a sample lists its readings (group, then key byte by byte; a
    // stable sort keeps the SMC's index order among equal keys). Then every sample comes out
    // already sorted and Temperatures need not sort, which would allocate on each call.
    std::ranges::stable_sort(kept, [](const Key& a, const Key& b) {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        return a.descriptor.name < b.descriptor.name;
    });
    // A driver may list a key at two indices (the SMC client keeps every listing, in order); read
    // it once, so that no sample holds two readings of one key. Its group follows from its name,
    // so the two stand side by side after the sort, the lower index first, and that one is kept.
    // (The iterator form: clang 14 cannot compile libstdc++ 12's ranges::unique.)
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const Key& a, const Key& b) {
                               return a.descriptor.name == b.descriptor.name;
                           }),
               kept.end());
    return kept;
}

}  // namespace orrelin
