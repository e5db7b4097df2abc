// The one UTF-8 decoder: well-formed sequences at the edges of each range, every kind of
// ill-formed one with its maximal subpart, and the repair that shows text from outside.
#include "OrrelinPlatform/Posix/Utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orrelin::platform {
namespace {

// Table-driven and exhaustive checks of four functions that have to agree. firstUtf8Sequence looks
// at the start of a text and yields a length, a verdict and a code point. replacingIllFormedUtf8
// and displayColumns are held to the same division into parts, and appendUtf8 is checked by
// decoding what it wrote. A change to where the decoder ends an ill-formed part therefore shows up
// in the repair tests as well.
TEST(Utf8Tests, TellsWellFormedSequencesFromTheirMaximalIllFormedParts) {
    struct Row {
        const char* name;
        std::string_view text;
        // Length, verdict and code point, the last being 0 for ill-formed input. The length of an
        // ill-formed part stops before the first byte that cannot continue it: E1 80 followed by
        // "a" gives 2, while E0 9F BF gives 1, because after E0 the second byte must be at least
        // A0.
        Utf8Sequence expected;
    };
    // The NUL row passes its length explicitly, since a view built from the bare literal would end
    // at the NUL and be empty.
    const Row rows[] = {
        {"NUL", std::string_view("\0", 1), {1, true, 0}},
        {"last ASCII", "\x7F", {1, true, 0x7F}},
        {"first of two bytes", "\xC2\x80", {2, true, 0x80}},
        {"last of two bytes", "\xDF\xBF", {2, true, 0x7FF}},
        {"first of three bytes", "\xE0\xA0\x80", {3, true, 0x800}},
        {"before the surrogates", "\xED\x9F\xBF", {3, true, 0xD7FF}},
        {"after the surrogates", "\xEE\x80\x80", {3, true, 0xE000}},
        {"replacement character", "\xEF\xBF\xBD", {3, true, 0xFFFD}},
        {"first of four bytes", "\xF0\x90\x80\x80", {4, true, 0x10000}},
        {"last code point", "\xF4\x8F\xBF\xBF", {4, true, 0x10FFFF}},
        {"only the first sequence counts", "a\xFF", {1, true, 'a'}},
        {"stray continuation byte", "\x80", {1, false, 0}},
        {"overlong lead C0", "\xC0\x80", {1, false, 0}},
        {"overlong lead C1", "\xC1\xBF", {1, false, 0}},
        {"overlong three bytes", "\xE0\x9F\xBF", {1, false, 0}},
        {"surrogate", "\xED\xA0\x80", {1, false, 0}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {1, false, 0}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {1, false, 0}},
        {"lead F5", "\xF5\x80\x80\x80", {1, false, 0}},
        {"lead FF", "\xFF", {1, false, 0}},
        {"two-byte lead at the end", "\xC2", {1, false, 0}},
        {"three bytes cut after two", "\xE1\x80", {2, false, 0}},
        {"three bytes broken by ASCII",
         "\xE1\x80"
         "a",
         {2, false, 0}},
        {"four bytes cut after three", "\xF1\x80\x80", {3, false, 0}},
        {"four bytes broken at the last", "\xF1\x80\x80\xC0", {3, false, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(firstUtf8Sequence(row.text), row.expected);
    }
}

TEST(Utf8Tests, EveryLoneByteIsOneCharacterOrOneReplacement) {
    // The counter is an int because an eight-bit one would wrap after 255 and the loop would not
    // end.
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const std::string byte(1, static_cast<char>(value));
        const Utf8Sequence sequence = firstUtf8Sequence(byte);
        EXPECT_EQ(sequence.length, 1u);
        EXPECT_EQ(sequence.wellFormed, value < 0x80);
        EXPECT_EQ(replacingIllFormedUtf8(byte),
                  value < 0x80 ? byte : std::string(replacementCharacter));
    }
}

TEST(Utf8Tests, ReplacesEachMaximalIllFormedPartWithOneReplacementCharacter) {
    struct Row {
        const char* name;
        std::string_view bytes;
        std::string_view expected;
    };
    // The standard's example splits as F1 80 80, E1 80, C2, then b, 80, c, 80, BF, d: three
    // replacements, one, and two. In the surrogate row ED cannot be followed by A0, so the three
    // bytes are three separate parts.
    const Row rows[] = {
        {"empty", "", ""},
        {"well-formed text is kept", "Caf\xC3\xA9 \xE2\x84\x83", "Caf\xC3\xA9 \xE2\x84\x83"},
        // The Unicode standard's own example of maximal subparts (chapter 3, U+FFFD substitution).
        {"standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"surrogate is three replacements", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"cut at the end", "ok\xE2\x82", "ok\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(replacingIllFormedUtf8(row.bytes), row.expected);
    }
}

// Every scalar value encodes to the one well-formed sequence the decoder reads back whole, so the
// encoder can never write what the repair would replace.
TEST(Utf8Tests, EncodesEveryScalarValueAsTheSequenceTheDecoderReadsBack) {
    for (char32_t point = 0; point <= 0x10FFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF) {
            continue;  // surrogates are not scalar values
        }
        // A fresh string for each point, as appendUtf8 adds to what is already there.
        std::string text;
        appendUtf8(text, point);
        const Utf8Sequence sequence = firstUtf8Sequence(text);
        const std::size_t length = point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
        // The size is compared too, because the decoder reads only the first sequence and would
        // not notice extra bytes after it. FAIL leaves the test, so only the first bad code point
        // is reported.
        if (sequence != Utf8Sequence{length, true, point} || text.size() != length) {
            FAIL() << "U+" << std::hex << static_cast<std::uint32_t>(point);
        }
    }
}

TEST(Utf8Tests, CountsAnIllFormedPartAsOneColumnLikeItsReplacement) {
    struct Row {
        const char* name;
        std::string_view text;
        int columns;
    };
    // Width follows the character, not the bytes: the cut sequence E2 82 is one part of two bytes
    // and takes one column, as U+FFFD does.
    const Row rows[] = {
        {"ASCII", "a", 1},
        {"CJK ideograph", "\xE4\xB8\xAD", 2},
        {"combining acute accent", "\xCC\x81", 0},
        {"cut three-byte sequence", "\xE2\x82", 1},
        {"stray continuation byte", "\x80", 1},
        {"lead FF", "\xFF", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(displayColumns(firstUtf8Sequence(row.text)), row.columns);
    }
}

}  // namespace
}  // namespace orrelin::platform
