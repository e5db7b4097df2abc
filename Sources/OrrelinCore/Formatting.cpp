// The display texts. Numbers go through std::to_chars, which never consults a locale, so a German
// or French user still sees "1.5 KB"; printf and iostreams would follow the process locale.
#include "OrrelinCore/Formatting.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace orrelin::Formatting {
namespace {

// Unit words by unit index; the scaling below never goes past "PB".
constexpr std::array<std::string_view, 6> units{"B", "KB", "MB", "GB", "TB", "PB"};
constexpr int largestUnitIndex = static_cast<int>(units.size()) - 1;

// Written where a number has no whole-number text (not a number, infinite, or too large).
constexpr std::string_view placeholder = "\u2013";

// 2^63: doubles in [-2^63, 2^63) convert to std::int64_t; anything else is undefined behaviour.
constexpr double twoToThe63 = 9223372036854775808.0;

// An integral double as a 64-bit integer, or absent outside the convertible range. The
// comparisons are false for not-a-number, so it is absent too.
std::optional<std::int64_t> toInteger(double integral) {
    if (!(integral >= -twoToThe63 && integral < twoToThe63)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(integral);
}

void appendInteger(std::string& text, std::int64_t value) {
    std::array<char, 24> buffer{};  // 19 digits and a sign at most
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    text.append(buffer.data(), result.ptr);
}

// The value rounded half away from zero (std::round, unlike the current rounding mode), or the
// placeholder. Converting to an integer first also turns -0.4's "-0" into "0".
std::string wholeNumber(double value) {
    std::string text;
    if (const auto integer = toInteger(std::round(value))) {
        appendInteger(text, *integer);
    } else {
        text = placeholder;
    }
    return text;
}

// Negative rates, times and speeds count as zero. Not-a-number is left alone so that it shows
// as the placeholder instead of passing for a real zero.
double zeroIfNegative(double value) {
    return value <= 0 ? 0.0 : value;
}

// The number part of a unit-based text: whole bytes never show a fraction, scaled values one
// decimal below 100 and none from 100 up. Callers pass non-negative values; the magnitude test
// keeps the one-decimal form to finite values whose text fits the buffer.
std::string number(double value, int unitIndex) {
    if (unitIndex == 0 || !(std::abs(value) < 100)) {
        return wholeNumber(value);
    }
    std::array<char, 16> buffer{};
    // Fixed notation with precision 1 is printf's "%.1f": correctly rounded from the binary
    // value, so 99.95 (really 99.9500000000000028...) gives "100.0" and 1.25 gives "1.2".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr);
}

struct Scaled {
    double value;
    int unitIndex;
};

// Divides by the base while the value is at least the base, at most five times. The unit is
// chosen before rounding, so 1048575 bytes in binary units are "1024 KB", not "1.0 MB".
Scaled scale(double value, double base) {
    Scaled scaled{value, 0};
    while (scaled.value >= base && scaled.unitIndex < largestUnitIndex) {
        scaled.value /= base;
        ++scaled.unitIndex;
    }
    return scaled;
}

// Whole seconds after dropping the fraction, with negatives as zero; absent for not-a-number,
// positive infinity and times of 2^63 seconds or more.
std::optional<std::int64_t> wholeSeconds(double seconds) {
    if (seconds <= 0) {
        return 0;
    }
    return toInteger(std::trunc(seconds));
}

// UTF-8 characters, counted by their lead bytes.
int characterCount(std::string_view text) {
    int count = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t secondsPerHour = 3600;
constexpr std::int64_t secondsPerMinute = 60;

struct DayClock {
    std::int64_t days;
    std::int64_t hours;
    std::int64_t minutes;
};

DayClock split(std::int64_t seconds) {
    return {seconds / secondsPerDay, (seconds % secondsPerDay) / secondsPerHour,
            (seconds % secondsPerHour) / secondsPerMinute};
}

void appendPart(std::string& text, std::int64_t value, std::string_view unit) {
    appendInteger(text, value);
    text += unit;
}

}  // namespace

std::string percent(double fraction, int minimumDigits) {
    // Not-a-number fails both tests and reaches wholeNumber, which writes the placeholder.
    double hundredths = 0;
    if (!(fraction <= 0)) {
        hundredths = (fraction > 1.0 ? 1.0 : fraction) * 100;
    }
    const std::string digits = wholeNumber(hundredths);
    std::string text;
    for (int written = characterCount(digits); written < minimumDigits; ++written) {
        text += figureSpace;
    }
    text += digits;
    text += '%';
    return text;
}

std::string bytes(std::uint64_t count, bool binary) {
    const Scaled scaled = scale(static_cast<double>(count), binary ? 1024.0 : 1000.0);
    std::string text = number(scaled.value, scaled.unitIndex);
    text += ' ';
    text += units[scaled.unitIndex];
    return text;
}

std::string rate(double bytesPerSecond) {
    const Scaled scaled = scale(zeroIfNegative(bytesPerSecond), 1000.0);
    std::string text = number(scaled.value, scaled.unitIndex);
    text += ' ';
    text += units[scaled.unitIndex];
    text += "/s";
    return text;
}

std::string compactRate(double bytesPerSecond) {
    const double value = zeroIfNegative(bytesPerSecond);
    std::string text;
    if (value >= 1000) {
        const Scaled scaled = scale(value, 1000.0);
        text = number(scaled.value, scaled.unitIndex);
        text += units[scaled.unitIndex].front();
    } else if (value < 1000) {
        // Round to whole bytes before truncating to kilobytes: 999.5 bytes show as "1K".
        appendInteger(text, static_cast<std::int64_t>(std::round(value)) / 1000);
        text += 'K';
    } else {
        text = placeholder;  // not a number
        text += 'K';
    }
    return text;
}

std::string duration(double seconds) {
    const auto whole = wholeSeconds(seconds);
    if (!whole) {
        return std::string(placeholder);
    }
    const DayClock clock = split(*whole);
    std::string text;
    if (*whole >= secondsPerDay) {
        appendPart(text, clock.days, "d ");
        appendPart(text, clock.hours, "h ");
    } else if (*whole >= secondsPerHour) {
        appendPart(text, clock.hours, "h ");
    }
    appendPart(text, clock.minutes, "m");
    return text;
}

std::string shortDuration(double seconds) {
    const auto whole = wholeSeconds(seconds);
    if (!whole) {
        return std::string(placeholder);
    }
    const DayClock clock = split(*whole);
    std::string text;
    if (*whole >= secondsPerDay) {
        appendPart(text, clock.days, "d ");
        appendPart(text, clock.hours, "h");
    } else if (*whole >= secondsPerHour) {
        appendPart(text, clock.hours, "h ");
        appendPart(text, clock.minutes, "m");
    } else {
        appendPart(text, clock.minutes, "m");
    }
    return text;
}

std::string celsius(double degrees) {
    return wholeNumber(degrees) + "\u00B0C";
}

std::string rpm(double revolutionsPerMinute) {
    return wholeNumber(zeroIfNegative(revolutionsPerMinute)) + " RPM";
}

std::string clockDuration(std::int64_t minutes) {
    // Clamping before dividing keeps INT64_MIN away from any negation.
    const std::int64_t clamped = minutes < 0 ? 0 : minutes;
    const std::int64_t rest = clamped % 60;
    std::string text;
    appendInteger(text, clamped / 60);
    text += rest < 10 ? ":0" : ":";
    appendInteger(text, rest);
    return text;
}

}  // namespace orrelin::Formatting
