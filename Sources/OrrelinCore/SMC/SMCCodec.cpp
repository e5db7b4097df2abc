#include "OrrelinCore/SMC/SMCCodec.hpp"

#include <bit>

namespace orrelin::SMCCodec {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// How many bytes at the front of `bytes` form one unit of decoding: a well-formed UTF-8
// sequence (valid), or the maximal prefix of one that breaks off, which becomes a single U+FFFD
// (the Unicode standard's "maximal subpart" practice). Overlong forms, surrogates and values
// above U+10FFFF are not well-formed.
struct Unit {
    std::size_t length;
    bool valid;
};

Unit nextUnit(std::span<const std::uint8_t> bytes) {
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80)
        return {1, true};
    std::size_t continuations = 0;
    std::uint8_t low = 0x80;  // allowed range of the first continuation byte
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead == 0xE0) {
        continuations = 2, low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        continuations = 2;
    } else if (lead == 0xED) {
        continuations = 2, high = 0x9F;
    } else if (lead == 0xF0) {
        continuations = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        continuations = 3;
    } else if (lead == 0xF4) {
        continuations = 3, high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i <= continuations; ++i) {
        const std::uint8_t min = i == 1 ? low : 0x80;
        const std::uint8_t max = i == 1 ? high : 0xBF;
        if (i >= bytes.size() || bytes[i] < min || bytes[i] > max) {
            return {i, false};
        }
    }
    return {continuations + 1, true};
}

}  // namespace

std::uint32_t code(std::string_view name) {
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t byte = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
        result = (result << 8) | byte;
    }
    return result;
}

std::string name(std::uint32_t code) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>(code >> 16),
        static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    std::span<const std::uint8_t> rest(bytes);
    std::string text;
    while (!rest.empty()) {
        const Unit unit = nextUnit(rest);
        if (unit.valid) {
            text.append(reinterpret_cast<const char*>(rest.data()), unit.length);
        } else {
            text += kReplacementCharacter;
        }
        rest = rest.subspan(unit.length);
    }
    return text;
}

std::optional<double> temperature(std::string_view type, std::span<const std::uint8_t> bytes) {
    if (type == "flt ") {
        if (bytes.size() < 4) {
            return std::nullopt;
        }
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
        const std::uint16_t raw = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
        return raw * 0.25;
    }
    return std::nullopt;
}

}  // namespace orrelin::SMCCodec
