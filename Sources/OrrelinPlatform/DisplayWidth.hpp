// How many terminal columns a character takes, from the platform's own knowledge of Unicode
// (ICU on Linux, the C library's UTF-8 locale on macOS), never from a table of our own: a CJK
// character or an emoji takes two, a combining mark or a format character none, anything else
// one. The monitor counts a line's width with it, so that a label in any script fits its column.
#pragma once

namespace orrelin::platform {

// The columns `point` takes on a terminal: 0, 1 or 2.
// - 2: East Asian Wide and Fullwidth characters (CJK ideographs, kana, Hangul syllables,
//   fullwidth forms, most emoji).
// - 0: nonspacing and enclosing marks (general categories Mn and Me: combining accents,
//   variation selectors), format characters (Cf: the zero-width space and joiner, bidirectional
//   marks) but the soft hyphen, which terminals show, and the Hangul medial vowels and final
//   consonants (U+1160 to U+11FF), which join the syllable before them.
// - 1: everything else, controls, unassigned code points and surrogates included (a caller draws
//   those as a visible replacement of one column).
// Linux: docs/platform/linux.md, "Display width"; macOS: docs/platform/macos.md, "Display width".
// Any thread.
[[nodiscard]] int characterWidth(char32_t point);

}  // namespace orrelin::platform
