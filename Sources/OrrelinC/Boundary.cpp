// The C interface's buffer rule and its check of the UTF-8 it is given.
#include "OrrelinC/internal/Boundary.hpp"

#include <cstdint>
#include <cstring>

namespace orrelin::c {

orrelin_error writeText(std::string_view text, char* buffer, std::size_t capacity,
                        std::size_t* needed) noexcept {
    if (buffer == nullptr && capacity > 0) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    const std::size_t size = text.size() + 1;
    if (needed != nullptr) {
        *needed = size;
    }
    if (capacity < size) {
        return ORRELIN_ERROR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return ORRELIN_OK;
}

// Table 3-7 of the Unicode standard: each lead byte allows a narrower range for its first
// continuation byte where overlong forms, surrogates or values past U+10FFFF would begin.
bool isWellFormedUtf8(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t continuations = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (bytes.size() - i - 1 < continuations) {
            return false;
        }
        for (std::size_t k = 1; k <= continuations; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += continuations + 1;
    }
    return true;
}

}  // namespace orrelin::c
