// The /proc/loadavg parser on any bytes: it fills all three averages or reports failure, and the
// averages it fills are finite, not negative, and below 10^15 (at most fifteen digits).
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/ProcLoadavg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::array<double, 3> averages{};
    const int count = orrelin::platform::detail::parseLoadavg(text, averages);
    ORRELIN_FUZZ_CHECK(count == 3 || count == -1);
    if (count == 3) {
        for (const double average : averages) {
            ORRELIN_FUZZ_CHECK(std::isfinite(average) && average >= 0 && average < 1e15);
        }
    }
    return 0;
}
