// /proc/loadavg: its three load averages. The parser is pure: it takes the file's bytes and
// opens nothing, so tests and fuzzers hand it anything; the reader of the machine's file is
// LoadAverages.hpp's.
// Facts: docs/platform/linux.md#loadavg.
#pragma once

#include <span>
#include <string_view>

namespace orrelin::platform::detail {

// The load averages of a /proc/loadavg line: its first three numbers, each digits with an
// optional fraction ("0.20"). Returns 3 with `averages` filled, or -1 when the text does not
// begin with three such numbers.
[[nodiscard]] int parseLoadavg(std::string_view text, std::span<double, 3> averages);

}  // namespace orrelin::platform::detail
