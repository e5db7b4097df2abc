// What every function of the C interface does at its edge: no C++ exception leaves it, and texts
// the caller asked for go into the caller's buffer under one rule.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "OrrelinC/orrelin.h"

namespace orrelin::c {

// Runs `body`, which returns an orrelin_error, and turns whatever it throws into a code: the
// library throws nothing of its own at this boundary, so an allocation failure is the one
// expected exception and anything else is the library's fault.
template <typename Body>
orrelin_error guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ORRELIN_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return ORRELIN_ERROR_INTERNAL;
    }
}

// The integer a caller passed as the C enumeration `value`, which may be any integer a C
// program cast to it. Read as bytes: in C++ loading an enumeration that holds a value outside
// its range is itself undefined, so it is never read as the enumeration before it is checked.
template <typename Enumeration>
[[nodiscard]] std::underlying_type_t<Enumeration> rawEnumeration(
    const Enumeration& value) noexcept {
    std::underlying_type_t<Enumeration> raw;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

// Copies `text` and a NUL into `buffer` when all of it fits in `capacity` bytes, else writes
// nothing into the buffer; the size needed goes to `*needed` either way (when given).
orrelin_error writeText(std::string_view text, char* buffer, std::size_t capacity,
                        std::size_t* needed) noexcept;

// Whether `bytes` is well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
[[nodiscard]] bool isWellFormedUtf8(std::string_view bytes) noexcept;

}  // namespace orrelin::c
