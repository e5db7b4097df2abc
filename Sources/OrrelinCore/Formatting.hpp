// Short display texts for the figures a system monitor shows in its compact views: percentages
// padded to a fixed width, byte counts and transfer rates with units, elapsed times, temperatures,
// fan speeds and hours-and-minutes clocks.
//
// Nothing here is localised. Numbers are written with ASCII digits, a leading hyphen-minus for
// negatives and a full stop as the decimal point whatever the C or C++ locale says, so a text is
// the same on every machine. Whole numbers are rounded to the nearest integer with halves away
// from zero (2.5 gives 3, -0.5 gives -1); one-decimal figures are rounded the way printf's "%.1f"
// rounds the binary value (1.25 gives "1.2", 1.15 gives "1.1").
//
// Values that cannot be written as a whole number: a number part that is not a number, infinite,
// or whose rounded magnitude is 2^63 or more is written as the placeholder "–" (U+2013 EN DASH)
// and the rest of the text is kept, so columns keep their units: "–°C", "– RPM", "– PB/s", "–K",
// "–%". The durations have no single number part and become the placeholder alone. Negative
// infinity counts as 0 wherever negative values do, and positive infinity as 100 % in a percent.
//
// Every function is pure and may be called from any thread at any time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orrelin::Formatting {

// U+2007 FIGURE SPACE (UTF-8 E2 80 87): a space as wide as one digit, for padding numbers into
// columns.
inline constexpr std::string_view figureSpace = "\u2007";

// A fraction (1.0 = 100 %) as a whole percentage followed by "%": "50%". Fractions of 0 or less
// give "0%", above 1 give "100%". The number is padded on the left with figure spaces up to
// `minimumDigits` characters ("%" not counted), so that a column of percentages lines up; the
// padding is written in full, so keep `minimumDigits` small.
[[nodiscard]] std::string percent(double fraction, int minimumDigits);

// A byte count with the largest unit that keeps the number at least 1, up to "PB": "0 B",
// "1.5 KB", "123 MB". Units are steps of 1024 when `binary` is true and of 1000 otherwise; the
// unit words are the same either way. Whole bytes show no fraction; scaled values show one
// decimal below 100 and none from 100 up.
[[nodiscard]] std::string bytes(std::uint64_t count, bool binary);

// Bytes per second in decimal units, as `bytes` writes them, followed by "/s": "1.5 KB/s".
// Rates of 0 or less give "0 B/s".
[[nodiscard]] std::string rate(double bytesPerSecond);

// Bytes per second in at most a few characters with a one-letter decimal unit and no space:
// "1.5K", "150K", "2.5M". Rates under 1000 bytes are whole kilobytes truncated after rounding to
// whole bytes, so they give "0K" below 999.5 and "1K" from there. Rates of 0 or less give "0K".
[[nodiscard]] std::string compactRate(double bytesPerSecond);

// Elapsed time in whole days, hours and minutes, seconds dropped: "1d 2h 3m", "1h 0m", "59m".
// Days and hours appear only from one day and one hour up; a zero hour is kept when days show.
// Times of 0 or less give "0m".
[[nodiscard]] std::string duration(double seconds);

// Elapsed time in at most two parts: "2d 7h" from one day up, "1h 5m" from one hour up, else
// "59m". Times of 0 or less give "0m".
[[nodiscard]] std::string shortDuration(double seconds);

// A temperature as whole degrees followed by "°C": "45°C", "-1°C". The sign is kept.
[[nodiscard]] std::string celsius(double degrees);

// A fan speed as a whole number followed by " RPM": "1200 RPM". Speeds of 0 or less give
// "0 RPM".
[[nodiscard]] std::string rpm(double revolutionsPerMinute);

// Minutes as hours and minutes, "H:MM": "2:05", "100:00". Hours are not padded; negative counts
// give "0:00". Defined for every 64-bit count.
[[nodiscard]] std::string clockDuration(std::int64_t minutes);

}  // namespace orrelin::Formatting
