// UTF-8 as the programs meet it in text from outside (a key name from a driver, a kernel value,
// a volume's name, a label): the one decoder that tells a well-formed sequence from the bytes
// that only look like the start of one, the one repair that makes such bytes safe to show, the
// one encoder and the columns a sequence takes.
//
// The repair is the Unicode standard's recommended practice ("U+FFFD substitution of maximal
// subparts", chapter 3), which ICU and the JSON library's replace handler also follow: one
// U+FFFD for each maximal subpart of an ill-formed sequence, so `E2 82` becomes one U+FFFD,
// `C0 80` two and `F4 90 80 80` four. Every output (the terminal, the JSON line, the Prometheus
// exposition, the feed) repairs through it, so one label reads the same in each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "OrrelinPlatform/DisplayWidth.hpp"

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

// Appends `text` as a JSON string, repaired as replacingIllFormedUtf8 repairs it: in quotes, `"`
// and `\` escaped, control characters U+0000 to U+001F as \b, \t, \n, \f, \r or \u00xx (lower
// case), everything else as it is. These are the bytes the JSON library's compact dump writes
// for the repaired text, without building a value of it. Allocates only as `out` grows.
void appendJSONString(std::string& out, std::string_view text);

// Appends `point` encoded as UTF-8 (one to four bytes). `point` must be a scalar value (at most
// U+10FFFF, no surrogate).
void appendUtf8(std::string& text, char32_t point);

// The terminal columns `sequence` takes: platform::characterWidth of its code point when it is
// well-formed, one for an ill-formed subpart (it is drawn as one U+FFFD). Any thread. Inline, so
// that only a program that counts columns needs the platform's width tables.
[[nodiscard]] inline int displayColumns(const Utf8Sequence& sequence) {
    return sequence.wellFormed ? characterWidth(sequence.codePoint) : 1;
}

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

}  // namespace orrelin::platform
