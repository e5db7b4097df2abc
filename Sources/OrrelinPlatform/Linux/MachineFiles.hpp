// Small machine-description files of Linux turned into the platform's values: /proc/swaps as
// the swap usage record, the processor's name from /proc/cpuinfo, the online processor list
// from sysfs and the distribution's name from os-release. Pure: take the file's bytes, open
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin::platform::detail {

struct SwapKilobytes {
    std::uint64_t size = 0;
    std::uint64_t used = 0;

    bool operator==(const SwapKilobytes&) const = default;
};

// The sums of the Size and Used columns of /proc/swaps in kB (zeros for the header alone: a
// machine without swap). Absent when the header is missing or a line is garbled (fewer than
// five fields, a size or use that is not a number, a line cut off before its newline). File
// names come escaped by the kernel, so the columns never contain white space of their own.
[[nodiscard]] std::optional<SwapKilobytes> parseProcSwaps(std::string_view text);

// The value of the first "model name" line of /proc/cpuinfo, trimmed of the white space around
// it; absent when there is none (most ARM kernels name no model there).
[[nodiscard]] std::optional<std::string_view> firstModelName(std::string_view cpuinfo);

// The number of processors in a kernel CPU list ("0-7", "0,2-3,8\n"); absent when the text is
// empty or not such a list, or a range runs backwards.
[[nodiscard]] std::optional<std::int64_t> countCPUList(std::string_view text);

// The value of PRETTY_NAME in an os-release file, unquoted as os-release(5) says (a shell-like
// value: double quotes with backslash escapes, single quotes, or a bare word). Absent when the
// variable is not set or its value is empty or badly quoted.
[[nodiscard]] std::optional<std::string> prettyName(std::string_view osRelease);

}  // namespace orrelin::platform::detail
