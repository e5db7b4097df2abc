// /proc/loadavg's three load averages.
// Facts: docs/platform/linux.md#loadavg.
#include "OrrelinPlatform/Linux/ProcLoadavg.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace orrelin::platform::detail {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Plain decimal digits that fit 64 bits (from_chars takes no sign, space or prefix for an
// unsigned number, and refuses one that does not fit).
std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

// A fixed-point number: digits, optionally a point and more digits, as the nearest double to
// the decimal the kernel wrote, so that "3.72" reads back as 3.72 and not 3.7199999999999998.
// All the digits make one integer below 10^15 (exact in a double's 53 bits), and one division
// by the power of ten of the fraction, exact as well, is rounded once: correctly, as IEEE
// division is. Adding a rounded fraction to the whole part would round twice.
std::optional<double> loadNumber(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || whole.size() + fraction.size() > 15 ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> wholeValue = decimal(whole);
    const std::optional<std::uint64_t> fractionValue =
        fraction.empty() ? std::optional<std::uint64_t>(0) : decimal(fraction);
    if (!wholeValue || !fractionValue) {
        return std::nullopt;
    }
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        scale *= 10;
    }
    return static_cast<double>(*wholeValue * scale + *fractionValue) /
           static_cast<double>(scale);
}

}  // namespace

int parseLoadavg(std::string_view text, std::span<double, 3> averages) {
    std::size_t at = 0;
    for (double& average : averages) {
        while (at < text.size() && isSpace(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at]) && text[at] != '\n') {
            ++at;
        }
        const std::optional<double> value = loadNumber(text.substr(start, at - start));
        if (!value) {
            return -1;
        }
        average = *value;
    }
    return 3;
}

std::optional<LoadavgTasks> parseLoadavgTasks(std::string_view text) {
    std::string_view field;
    for (int i = 0; i < 4; ++i) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        text.remove_prefix(start);
        const std::size_t end = std::min(text.find_first_of(" \n"), text.size());
        field = text.substr(0, end);
        text.remove_prefix(end);
    }
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> running = decimal(field.substr(0, slash));
    const std::optional<std::uint64_t> total = decimal(field.substr(slash + 1));
    if (!running || !total) {
        return std::nullopt;
    }
    return LoadavgTasks{*running, *total};
}

}  // namespace orrelin::platform::detail
