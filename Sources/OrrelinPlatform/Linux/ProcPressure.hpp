// /proc/pressure/<resource>: its "some" and "full" lines. The parser is pure: it takes the
// file's bytes and opens nothing, so tests and fuzzers hand it anything; the reader of the
// machine's files is PressureStall.cpp's.
// Facts: docs/platform/linux.md#pressure.
#pragma once

#include <optional>
#include <string_view>

#include "OrrelinPlatform/PressureStall.hpp"

namespace orrelin::platform::detail {

// The lines of a pressure file. Each line is "<kind> avg10=A avg60=B avg300=C total=T" with the
// averages fixed-point percentages of 0 to 100 and T whole microseconds; a line whose kind is
// not "some" or "full", or whose fields are missing, out of order or not such numbers, is left
// out. Absent when neither line can be read.
[[nodiscard]] std::optional<StallLines> parsePressure(std::string_view text);

}  // namespace orrelin::platform::detail
