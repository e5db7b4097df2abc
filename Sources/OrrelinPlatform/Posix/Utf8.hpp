// UTF-8 as the programs meet it in text from outside (a key name from a driver, a kernel value,
// a volume's name, a label): the one decoder that tells a well-formed sequence from the bytes
// that only look like the start of one, and the one repair that makes such bytes safe to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orrelin::platform {

// The sequence at the start of a text.
struct Utf8Sequence {
    // Well-formed: `length` bytes encode `codePoint`. Ill-formed (overlong forms, surrogates,
    // values above U+10FFFF, a lead byte without its continuation bytes, a stray continuation
    // byte): `length` is the maximal subpart, the bytes that a replacement character stands for
    // under the Unicode standard's recommended practice (at least 1), and `codePoint` is 0.
    std::size_t length;
    bool wellFormed;
    char32_t codePoint;

    bool operator==(const Utf8Sequence&) const = default;
};

// The sequence at the start of `text`, which must not be empty. Never allocates.
[[nodiscard]] Utf8Sequence firstUtf8Sequence(std::string_view text);

// The bytes as UTF-8, each maximal ill-formed subpart replaced by one U+FFFD (what the
// platform's own decoders do). Well-formed text comes back unchanged.
[[nodiscard]] std::string replacingIllFormedUtf8(std::string_view bytes);

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

}  // namespace orrelin::platform
