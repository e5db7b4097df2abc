// How SystemInfo is read from the platform's kernel values and process information, apart from
// this machine's own, so that tests read it from fakes. Not installed: it names the platform
// layer's interfaces, which are no part of the library's public surface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrrelinCore/SystemInfo.hpp"

namespace orrelin {

namespace platform {
class KernelValues;
class ProcessInfo;
}  // namespace platform

namespace detail {

// A record read from the given sources now; SystemInfo::current() is this machine's, read once.
[[nodiscard]] SystemInfo readSystemInfo(platform::KernelValues& kernel,
                                        platform::ProcessInfo& process);

// A text kernel value: the bytes up to the first zero byte, decoded as UTF-8 with invalid
// sequences replaced by U+FFFD, spaces and tabs trimmed from both ends. Absent when the name is
// unknown, the size query or the read fails, or the value's size is 0.
[[nodiscard]] std::optional<std::string> sysctlString(platform::KernelValues& kernel,
                                                      std::string_view name);

}  // namespace detail
}  // namespace orrelin
