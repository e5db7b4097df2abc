// The /proc/loadavg parser on any bytes: it fills all three averages or reports failure, and the
// averages it fills are finite, not negative, below 10^15 (at most fifteen digits), and the
// doubles nearest to the decimals written: printed back in their shortest fixed form, each is its
// text without the zeros that begin its whole part or end its fraction.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/ProcLoadavg.hpp"

namespace {

std::string shortest(double value) {
    std::array<char, 32> buffer{};
    // Fixed notation: the shortest form would write 1e+14 for the kernel's 100000000000000.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

std::string withoutNeedlessZeros(std::string_view token) {
    std::string text(token);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    const std::size_t leading = std::min(text.find_first_not_of('0'), text.size() - 1);
    const std::size_t keep = text[leading] == '.' ? leading - 1 : leading;
    return text.substr(keep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::array<double, 3> averages{};
    const int count = orrelin::platform::detail::parseLoadavg(text, averages);
    ORRELIN_FUZZ_CHECK(count == 3 || count == -1);
    if (count == 3) {
        std::string_view rest = text;
        for (const double average : averages) {
            ORRELIN_FUZZ_CHECK(std::isfinite(average) && average >= 0 && average < 1e15);
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            const std::string_view token = rest.substr(0, rest.find_first_of(" \t\n"));
            rest.remove_prefix(token.size());
            ORRELIN_FUZZ_CHECK(shortest(average) == withoutNeedlessZeros(token));
        }
    }
    return 0;
}
