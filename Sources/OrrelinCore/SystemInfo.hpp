// The machine in four values that do not change while the process runs: the processor's
// marketing name, the model identifier, the operating-system version and the processor count.
// A display aid for a monitor application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orrelin {

struct SystemInfo {
    std::optional<std::string> chip;             // "machdep.cpu.brand_string"; absent if unknown
    std::optional<std::string> modelIdentifier;  // "hw.model"; absent if unknown
    std::string osVersion;                       // human-readable version and build
    std::int64_t coreCount = 0;                  // logical processors

    // This machine's record, read on first use and the same for the rest of the process. Safe
    // against concurrent first use: exactly one thread reads, every caller sees the result.
    [[nodiscard]] static const SystemInfo& current();

    bool operator==(const SystemInfo&) const = default;
};

}  // namespace orrelin
