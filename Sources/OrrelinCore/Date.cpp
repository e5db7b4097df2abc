#include "OrrelinCore/Date.hpp"

#include <cstdio>

namespace orrelin {
namespace {

using namespace std::chrono;

// Reads exactly `count` ASCII digits at `position`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count) {
    if (position > text.size() || text.size() - position < count) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[position + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    position += count;
    return value;
}

bool expect(std::string_view text, std::size_t& position, char wanted) {
    if (position >= text.size() || text[position] != wanted) {
        return false;
    }
    ++position;
    return true;
}

// The instants that four-digit years can write: from the start of year 0000 up to, not
// including, the start of year 10000. Dates are compared against these bounds rather than by
// their calendar year, because std::chrono::year holds only the years -32767 to 32767 and wraps
// silently for the far wider range of Date.
constexpr Date firstWritable{sys_days{year{0} / January / 1}};
constexpr Date pastLastWritable{sys_days{year{10000} / January / 1}};

bool isWritable(Date date) {
    return date >= firstWritable && date < pastLastWritable;
}

}  // namespace

Date currentDate() {
    return time_point_cast<microseconds>(system_clock::now());
}

double secondsBetween(Date from, Date to) {
    return duration<double>(to - from).count();
}

std::optional<std::string> rfc3339(Date date) {
    if (!isWritable(date)) {
        return std::nullopt;
    }
    const sys_seconds whole = floor<seconds>(date);
    const sys_days day = floor<days>(whole);
    const year_month_day ymd{day};
    const int year = static_cast<int>(ymd.year());
    const hh_mm_ss time{whole - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", year,
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return std::string(text);
}

std::optional<Date> parseRFC3339(std::string_view text) {
    std::size_t at = 0;
    auto yearValue = digits(text, at, 4);
    if (!yearValue || !expect(text, at, '-'))
        return std::nullopt;
    auto monthValue = digits(text, at, 2);
    if (!monthValue || !expect(text, at, '-'))
        return std::nullopt;
    auto dayValue = digits(text, at, 2);
    if (!dayValue || !expect(text, at, 'T'))
        return std::nullopt;
    auto hourValue = digits(text, at, 2);
    if (!hourValue || !expect(text, at, ':'))
        return std::nullopt;
    auto minuteValue = digits(text, at, 2);
    if (!minuteValue || !expect(text, at, ':'))
        return std::nullopt;
    auto secondValue = digits(text, at, 2);
    if (!secondValue)
        return std::nullopt;

    microseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t first = at;
        long long scale = 100000;
        long long micros = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            micros += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first)
            return std::nullopt;
        fraction = microseconds{micros};
    }

    minutes offset{0};
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        auto offsetHours = digits(text, at, 2);
        if (!offsetHours || !expect(text, at, ':'))
            return std::nullopt;
        auto offsetMinutes = digits(text, at, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offset = minutes{sign * (*offsetHours * 60 + *offsetMinutes)};
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;

    const year_month_day ymd{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                             day{static_cast<unsigned>(*dayValue)}};
    if (!ymd.ok() || *hourValue > 23 || *minuteValue > 59 || *secondValue > 59) {
        return std::nullopt;
    }
    // The local time minus its offset from UTC is the UTC instant.
    const Date instant = Date{sys_days{ymd}} + hours{*hourValue} + minutes{*minuteValue} +
                         seconds{*secondValue} + fraction - offset;
    // An offset can carry a date at the edge of the four-digit years past it
    // ("0000-01-01T00:30:00+01:00" is in the year -1). Such an instant has no text that the
    // writer could give it, so a document holding it would not write back: refuse it here.
    if (!isWritable(instant)) {
        return std::nullopt;
    }
    return instant;
}

}  // namespace orrelin
