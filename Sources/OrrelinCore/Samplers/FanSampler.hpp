// Reads the speed of every fan the SMC reports, as Fans. The sampler opens its own SMC
// connection on first use, discovers the fans once (their current-speed keys and their rated
// minimum and maximum speeds), and afterwards reads only each fan's current speed. Where the SMC
// cannot be opened, as in a sandboxed process, or reports no fan, it answers absent for good.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "OrrelinCore/SMC/SMCClient.hpp"
#include "OrrelinCore/SMC/SMCKeyDescriptor.hpp"
#include "OrrelinCore/Samplers/Fans.hpp"

namespace orrelin {

class FanSampler {
public:
    // Fans beyond this count are never looked at, whatever "FNum" says: per-fan key names
    // hold the index as one decimal digit.
    static constexpr std::int64_t maximumFanCount = 10;

    // A sampler that has not touched the SMC yet.
    FanSampler() = default;

    FanSampler(const FanSampler&) = delete;
    FanSampler& operator=(const FanSampler&) = delete;

    // One reading per discovered fan whose current speed reads and decodes to 0 rpm or more,
    // in ascending index order, with the rated limits found at discovery. Absent when no fan
    // gave a reading this time, and from then on for good when the SMC cannot be opened or
    // reports no fan. The first call costs at most 31 key descriptions and 21 reads; later calls
    // one read per fan. Never throws; call from one thread at a time.
    [[nodiscard]] std::optional<Fans> sample() noexcept;

private:
    struct Fan {
        std::int64_t index;
        SMCKeyDescriptor actual;  // the current-speed key, as described at discovery
        std::optional<double> minimumRPM;
        std::optional<double> maximumRPM;
        SMCSensorName name;  // the driver's for the current-speed key, asked once at discovery
    };

    // The fans that "FNum" announces (at most maximumFanCount) and whose current-speed key can
    // be described, in index order; empty when "FNum" is missing, unreadable, empty or zero.
    [[nodiscard]] static std::vector<Fan> discover(SMCClient& client);

    std::optional<SMCClient> client_;
    std::optional<std::vector<Fan>> fans_;
    bool unavailable_ = false;
};

}  // namespace orrelin
