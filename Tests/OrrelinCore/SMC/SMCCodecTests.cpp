// SMCCodec: four-character codes both ways, and value bytes to temperatures and speeds.
#include "OrrelinCore/SMC/SMCCodec.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orrelin {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(SMCCodecTests, CodeAndNameAreInverseForFourByteNames) {
    struct Row {
        std::string name;
        std::uint32_t code;
    };
    const Row rows[] = {
        {"#KEY", 0x234B4559},
        {"flt ", 0x666C7420},                      // the trailing space is kept
        {"TC0P", 0x54433050},                      // first character most significant
        {std::string("\0\0\0\0", 4), 0x00000000},  // four U+0000, not an empty text
        {std::string("F\0\0 ", 4), 0x46000020},    // inner zero bytes stay
        {"\xC3\xA9\x41\x42", 0xC3A94142},          // valid UTF-8 beyond ASCII round-trips
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(SMCCodec::code(row.name), row.code);
        EXPECT_EQ(SMCCodec::name(row.code), row.name);
    }
}

TEST(SMCCodecTests, NameDecodesEveryByteValueAtTheEnds) {
    // A single byte is a character of its own below 0x80; at 0x80 and above, next to ASCII,
    // it is always an invalid sequence and becomes one U+FFFD.
    for (std::uint32_t b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string ch = b < 0x80 ? std::string(1, static_cast<char>(b)) : kReplacement;
        EXPECT_EQ(SMCCodec::name((b << 24) | 0x414243), ch + "ABC");
        EXPECT_EQ(SMCCodec::name(0x41424300 | b), "ABC" + ch);
    }
}

TEST(SMCCodecTests, NameReplacesEachMaximalInvalidSequence) {
    struct Row {
        std::uint32_t code;
        std::string name;
    };
    const std::string r = kReplacement;
    const Row rows[] = {
        {0x54FF4142, "T" + r + "AB"},      // four characters, six bytes
        {0xF09F9880, "\xF0\x9F\x98\x80"},  // one four-byte character
        {0xE0A08041, "\xE0\xA0\x80\x41"},  // the smallest three-byte character
        {0xED9FBF41, "\xED\x9F\xBF\x41"},  // the last one before the surrogates
        {0xF0908080, "\xF0\x90\x80\x80"},  // the smallest four-byte character
        {0xF48FBFBF, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {0xE2824142, r + "AB"},            // a cut-off sequence is one replacement
        {0xF09F9841, r + "A"},
        {0xEDA08041, r + r + r + "A"},  // a surrogate is not well-formed
        {0xC0AF4142, r + r + "AB"},     // nor is an overlong form
        {0xE0804142, r + r + "AB"},
        {0xF0808080, r + r + r + r},
        {0xF4908080, r + r + r + r},  // above U+10FFFF
        {0x80808080, r + r + r + r},  // lone continuation bytes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(SMCCodec::name(row.code), row.name);
    }
}

TEST(SMCCodecTests, CodeCutsOrPadsNamesThatAreNotFourBytes) {
    struct Row {
        std::string name;
        std::uint32_t code;
    };
    const Row rows[] = {
        {"", 0x00000000},
        {"T", 0x54000000},
        {"ABC", 0x41424300},
        {"ABCDE", 0x41424344},
        {"T" + kReplacement + "AB", 0x54EFBFBD},  // what a non-ASCII key decodes to
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SMCCodec::code(row.name), row.code);
    }
}

enum class Decoder { temperature, rpm };

std::optional<double> decode(Decoder decoder, std::string_view type, const Bytes& bytes) {
    return decoder == Decoder::temperature ? SMCCodec::temperature(type, bytes)
                                           : SMCCodec::rpm(type, bytes);
}

TEST(SMCCodecTests, DecodesTheKnownTypes) {
    struct Row {
        Decoder decoder;
        const char* type;
        Bytes bytes;
        std::optional<double> value;
    };
    using enum Decoder;
    const Row rows[] = {
        {temperature, "sp78", {0x2F, 0x80}, 47.5},
        {temperature, "sp78", {0xFF, 0x80}, -0.5},
        {temperature, "sp78", {0x80, 0x00}, -128.0},
        {temperature, "sp78", {0x7F, 0xFF}, 127.99609375},
        {temperature, "sp78", {0x2F}, std::nullopt},
        {temperature, "sp78", {}, std::nullopt},
        {temperature, "flt ", {0x00, 0x00, 0x48, 0x42}, 50.0},  // little-endian
        {temperature, "flt ", {0x00, 0x00, 0x00, 0x00}, 0.0},
        {temperature, "flt ", {0x00, 0x00, 0x20, 0xC1}, -10.0},
        {temperature, "flt ", {0x01, 0x00, 0x00, 0x00}, std::bit_cast<float>(1u)},  // subnormal
        {temperature, "flt ", {0x00, 0x00, 0x80, 0x7F}, std::nullopt},              // infinity
        {temperature, "flt ", {0x00, 0x00, 0x80, 0xFF}, std::nullopt},  // minus infinity
        {temperature, "flt ", {0x00, 0x00, 0xC0, 0x7F}, std::nullopt},  // not a number
        {temperature, "flt ", {0x00, 0x00, 0x48}, std::nullopt},
        {temperature, "fpe2", {0x1F, 0x40}, std::nullopt},
        {temperature, "SP78", {0x2F, 0x80}, std::nullopt},
        {temperature, "flt", {0x00, 0x00, 0x48, 0x42}, std::nullopt},
        {temperature, "flt  ", {0x00, 0x00, 0x48, 0x42}, std::nullopt},
        {temperature, "", {0x2F, 0x80}, std::nullopt},
        {rpm, "fpe2", {0x1F, 0x40}, 2000.0},
        {rpm, "fpe2", {0xFF, 0xFF}, 16383.75},  // unsigned
        {rpm, "fpe2", {0x00, 0x00}, 0.0},
        {rpm, "fpe2", {0x1F}, std::nullopt},
        {rpm, "flt ", {0x00, 0x00, 0x96, 0x44}, 1200.0},
        {rpm, "flt ", {0x00, 0x00, 0x20, 0xC1}, -10.0},  // not judged here
        {rpm, "flt ", {0x00, 0x00, 0xC0, 0x7F}, std::nullopt},
        {rpm, "flt ", {0x00, 0x00, 0x96}, std::nullopt},
        {rpm, "sp78", {0x2F, 0x80}, std::nullopt},
        {rpm, "FPE2", {0x1F, 0x40}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << (row.decoder == temperature ? "temperature " : "rpm ")
                                          << '"' << row.type << "\" row " << (&row - rows));
        EXPECT_EQ(decode(row.decoder, row.type, row.bytes), row.value);
    }
}

TEST(SMCCodecTests, FixedPointTypesMatchTheirFormulaForEveryPattern) {
    // Trailing bytes, as in the 32-byte buffer a read fills, must not change anything.
    Bytes bytes(32, 0xEE);
    for (std::uint32_t pattern = 0; pattern <= 0xFFFF; ++pattern) {
        bytes[0] = static_cast<std::uint8_t>(pattern >> 8);
        bytes[1] = static_cast<std::uint8_t>(pattern);
        const double sp78 = static_cast<std::int16_t>(pattern) / 256.0;
        const double fpe2 = pattern / 4.0;
        ASSERT_EQ(SMCCodec::temperature("sp78", bytes), sp78) << pattern;
        ASSERT_EQ(SMCCodec::rpm("fpe2", bytes), fpe2) << pattern;
    }
}

TEST(SMCCodecTests, FloatIsAbsentExactlyWhenTheExponentIsAllOnes) {
    // Every sign and exponent, with a mantissa that has both high and low bits set.
    Bytes bytes(32, 0xEE);
    for (std::uint32_t signAndExponent = 0; signAndExponent < 512; ++signAndExponent) {
        const std::uint32_t pattern = (signAndExponent << 23) | 0x00400001u;
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<std::uint8_t>(pattern >> (8 * i));
        }
        const float value = std::bit_cast<float>(pattern);
        const std::optional<double> expected =
            std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
        ASSERT_EQ(SMCCodec::temperature("flt ", bytes), expected) << std::hex << pattern;
        ASSERT_EQ(SMCCodec::rpm("flt ", bytes), expected) << std::hex << pattern;
    }
}

}  // namespace
}  // namespace orrelin
