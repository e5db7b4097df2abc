// The machine in four values that do not change while the process runs: the processor's
// marketing name, the model identifier, the operating-system version and the processor count.
// A display aid for a monitor application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin {

namespace platform {
class KernelValues;
class ProcessInfo;
}  // namespace platform

struct SystemInfo {
    std::optional<std::string> chip;             // "machdep.cpu.brand_string"; absent if unknown
    std::optional<std::string> modelIdentifier;  // "hw.model"; absent if unknown
    std::string osVersion;                       // human-readable version and build
    std::int64_t coreCount = 0;                  // logical processors

    // This machine's record, read on first use and the same for the rest of the process. Safe
    // against concurrent first use: exactly one thread reads, every caller sees the result.
    [[nodiscard]] static const SystemInfo& current();

    // A record read from the given sources now (tests, other platforms).
    [[nodiscard]] static SystemInfo read(platform::KernelValues& kernel,
                                         platform::ProcessInfo& process);

    bool operator==(const SystemInfo&) const = default;
};

namespace detail {

// A text kernel value: the bytes up to the first zero byte, decoded as UTF-8 with invalid
// sequences replaced by U+FFFD, spaces and tabs trimmed from both ends. Absent when the name is
// unknown, the size query or the read fails, or the value's size is 0.
[[nodiscard]] std::optional<std::string> sysctlString(platform::KernelValues& kernel,
                                                      std::string_view name);

}  // namespace detail
}  // namespace orrelin
