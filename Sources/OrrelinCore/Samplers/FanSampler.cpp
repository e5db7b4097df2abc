// FanSampler: a small state machine (new, open, ready, unavailable) over an SMCClient. Every
// failure inside ends in an absent sample or an absent bound; nothing is thrown or logged.
#include "OrrelinCore/Samplers/FanSampler.hpp"

#include <algorithm>
#include <string>

#include "OrrelinCore/SMC/SMCCodec.hpp"
#include "OrrelinCore/internal/SMCDiscovery.hpp"

namespace orrelin {
namespace {

// "F", the fan index as one digit, then the suffix: always four characters for fans 0 to 9.
std::string fanKey(std::int64_t index, const char* suffix) {
    std::string name = "F";
    name += static_cast<char>('0' + index);
    name += suffix;
    return name;
}

// A rated speed, read once: absent when its key is missing, unreadable or undecodable, or when no
// fan turns at it (isPlausibleSpeed).
std::optional<double> ratedSpeed(SMCClient& client, std::int64_t index, const char* suffix) {
    try {
        const SMCKeyDescriptor descriptor = client.describe(fanKey(index, suffix));
        const std::optional<double> speed =
            SMCCodec::rpm(descriptor.type, client.readBytes(descriptor));
        return plausibleSpeed(speed);
    } catch (const SMCClient::SMCError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<Fans> FanSampler::sample() noexcept {
    try {
        if (!detail::discoveredSMC(client_, fans_, unavailable_, discover)) {
            return std::nullopt;
        }

        std::vector<FanReading> readings;
        readings.reserve(fans_->size());
        for (const Fan& fan : *fans_) {
            std::optional<double> speed;
            try {
                speed = SMCCodec::rpm(fan.actual.type, client_->readBytes(fan.actual));
            } catch (const SMCClient::SMCError&) {
                continue;
            }
            if (!speed || !isPlausibleSpeed(*speed)) {
                continue;
            }
            readings.push_back(FanReading{fan.index, *speed, fan.minimumRPM, fan.maximumRPM,
                                          fan.name.chip, fan.name.label});
        }
        if (readings.empty()) {
            return std::nullopt;  // only this call; the same fans are read again next time
        }
        return Fans(std::move(readings));
    } catch (...) {
        // Running out of memory is the only other way here; the state is left as it was.
        return std::nullopt;
    }
}

std::vector<FanSampler::Fan> FanSampler::discover(SMCClient& client) {
    std::int64_t announced = 0;
    try {
        const SMCBytes count = client.readBytes(client.describe("FNum"));
        if (count.empty()) {
            return {};
        }
        announced = count[0];
    } catch (const SMCClient::SMCError&) {
        return {};
    }

    std::vector<Fan> fans;
    for (std::int64_t index = 0; index < std::min(announced, maximumFanCount); ++index) {
        SMCKeyDescriptor actual;
        try {
            actual = client.describe(fanKey(index, "Ac"));
        } catch (const SMCClient::SMCError&) {
            continue;  // a fan whose speed cannot be named is left out for good
        }
        std::optional<double> minimum = ratedSpeed(client, index, "Mn");
        std::optional<double> maximum = ratedSpeed(client, index, "Mx");
        SMCSensorName name = client.sensorName(actual.name).value_or(SMCSensorName{});
        fans.push_back(Fan{index, std::move(actual), minimum, maximum, std::move(name)});
    }
    return fans;
}

}  // namespace orrelin
