/*
 * Packs names into codes, unpacks codes into text, and decodes value bytes by a branch chosen from
 * the type text, which must match exactly, trailing space included. Each branch checks the length
 * before it indexes the span. The float branch of temperature also serves rpm, so a change there
 * alters both readings.
 */
#include "OrrelinCore/SMC/SMCCodec.hpp"

#include <bit>

#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin::SMCCodec {

std::uint32_t code(std::string_view name) {
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast comes before widening: where char is signed, 0xC3 would otherwise become
        // 0xFFFFFFC3 and overwrite the earlier bytes.
        const std::uint8_t byte = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
        // Missing bytes still shift, so "TC" gives 0x54430000.
        result = (result << 8) | byte;
    }
    return result;
}

std::string name(std::uint32_t code) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>(code >> 16),
        static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    // A key name from the driver is four bytes of anything: shown as UTF-8, each ill-formed
    // part replaced by one U+FFFD.
    return platform::replacingIllFormedUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::optional<double> temperature(std::string_view type, std::span<const std::uint8_t> bytes) {
    if (type == "flt ") {
        if (bytes.size() < 4) {
            return std::nullopt;
        }
        // Assembled by shifts, so host byte order does not matter: 00 00 28 42 gives 0x42280000,
        // which is 42.0.
        const std::uint32_t pattern = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                      (std::uint32_t(bytes[2]) << 16) |
                                      (std::uint32_t(bytes[3]) << 24);
        if ((pattern & 0x7F800000u) == 0x7F800000u) {
            return std::nullopt;  // all exponent bits set: infinity or not a number
        }
        return static_cast<double>(std::bit_cast<float>(pattern));
    }
    if (type == "sp78") {
        if (bytes.size() < 2) {
            return std::nullopt;
        }
        // The signed cast keeps readings below zero: FF 80 is -128, hence -0.5 rather than 255.5.
        const auto raw = static_cast<std::int16_t>((std::uint16_t(bytes[0]) << 8) | bytes[1]);
        return raw * 0.00390625;
    }
    return std::nullopt;
}

std::optional<double> rpm(std::string_view type, std::span<const std::uint8_t> bytes) {
    if (type == "flt ") {
        return temperature(type, bytes);
    }
    if (type == "fpe2" && bytes.size() >= 2) {
        // Unsigned, in quarter steps: 1F 40 is 8000, hence 2000.
        const std::uint16_t raw = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
        return raw * 0.25;
    }
    return std::nullopt;
}

}  // namespace orrelin::SMCCodec
