// The /proc/pressure parser on any bytes: either absent or at least one line, and every line it
// keeps holds averages that are percentages of 0 to 100.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/ProcPressure.hpp"

namespace {

void checkLine(const std::optional<orrelin::platform::StallLine>& line) {
    if (!line) {
        return;
    }
    for (const double average : {line->avg10, line->avg60, line->avg300}) {
        ORRELIN_FUZZ_CHECK(average >= 0 && average <= 100);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = orrelin::platform::detail::parsePressure(text);
    if (lines) {
        ORRELIN_FUZZ_CHECK(lines->some || lines->full);
        checkLine(lines->some);
        checkLine(lines->full);
    }
    return 0;
}
