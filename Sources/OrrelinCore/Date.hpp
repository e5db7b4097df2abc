// The project's wall-clock time: one type for every timestamp (feed files, snapshots), with the
// RFC 3339 text form the feed file uses.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin {

// A point in wall-clock time: microseconds since 1970-01-01T00:00:00Z in 64 bits. The range is
// about ±292,000 years, so the distant past (year 1) and every date with a four-digit year fit,
// and differences between such dates never overflow. (std::chrono::system_clock counts
// nanoseconds here and spans only the years 1678 to 2262.)
using Date = std::chrono::sys_time<std::chrono::microseconds>;

// The start of year 1 (0001-01-01T00:00:00Z): earlier than any real sample.
inline constexpr Date distantPast{
    std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1}};

// The current wall-clock time.
[[nodiscard]] Date currentDate();

// Seconds from one date to another as a 64-bit float (negative when `to` is earlier).
[[nodiscard]] double secondsBetween(Date from, Date to);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC. The fraction of the second is dropped (09:30:05.9 writes as
// 09:30:05). Absent when the year lies outside 0000 to 9999, which four digits cannot write.
[[nodiscard]] std::optional<std::string> rfc3339(Date date);

// Reads an RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS", an optional fraction of the second
// (digits past microseconds are dropped), then "Z" or a numeric offset "+HH:MM" / "-HH:MM".
// Absent for any other text, an impossible calendar date or time of day, a leap second, or an
// instant whose UTC year lies outside 0000 to 9999 (an offset can move a date there), which
// rfc3339 could not write back.
[[nodiscard]] std::optional<Date> parseRFC3339(std::string_view text);

}  // namespace orrelin
