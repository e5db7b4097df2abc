// Conversions between SMC four-character codes and text, and from raw SMC value bytes to
// degrees Celsius and revolutions per minute. Pure functions; any thread may call them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orrelin::SMCCodec {

// The 32-bit code of a four-character name, first byte most significant: "#KEY" is 0x234B4559.
// SMC names are four ASCII characters. A name of another byte length is cut to its first four
// bytes or padded with zero bytes, so code(name(c)) == c for every code c whose name() has
// four bytes.
[[nodiscard]] std::uint32_t code(std::string_view name);

// The four bytes of a code, most significant first, decoded as UTF-8. Nothing is trimmed: zero
// bytes become U+0000 and trailing spaces stay; each invalid sequence becomes U+FFFD.
[[nodiscard]] std::string name(std::uint32_t code);

// Degrees Celsius from "sp78" (signed 8.8 fixed point, big-endian, 2 bytes) or "flt " (IEEE
// binary32, little-endian, 4 bytes). Absent for any other type, too few bytes, or a float
// that is infinite or not a number. Extra bytes are ignored.
[[nodiscard]] std::optional<double> temperature(std::string_view type,
                                                std::span<const std::uint8_t> bytes);

// Revolutions per minute from "fpe2" (unsigned 14.2 fixed point, big-endian, 2 bytes) or
// "flt " (as temperature). Absent for any other type or too few bytes.
[[nodiscard]] std::optional<double> rpm(std::string_view type, std::span<const std::uint8_t> bytes);

}  // namespace orrelin::SMCCodec
