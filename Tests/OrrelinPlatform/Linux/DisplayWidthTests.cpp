// The columns a character takes, from ICU, against what the C library's wcwidth says in a UTF-8
// locale (what terminals themselves count with), for characters of every kind the monitor may
// be given: Latin with and without combining marks, CJK, fullwidth forms, Hangul, emoji and
// their modifiers, and the characters of no width.
#include "OrrelinPlatform/DisplayWidth.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <wchar.h>
#include <locale.h>

namespace orrelin::platform {
namespace {

// The thread's LC_CTYPE set to C.UTF-8 for the test's lifetime (glibc has it built in).
class UTF8Locale {
public:
    UTF8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (locale_ != nullptr) {
            previous_ = uselocale(locale_);
        }
    }
    ~UTF8Locale() {
        if (locale_ != nullptr) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    UTF8Locale(const UTF8Locale&) = delete;
    UTF8Locale& operator=(const UTF8Locale&) = delete;
    [[nodiscard]] bool active() const { return locale_ != nullptr; }

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

TEST(DisplayWidthTests, CountsAsTheCLibraryCountsInAUTF8Locale) {
    const UTF8Locale utf8;
    ASSERT_TRUE(utf8.active()) << "no C.UTF-8 locale";
    struct Row {
        const char* name;
        char32_t point;
        int width;
    };
    const Row rows[] = {
        {"Latin letter", U'a', 1},
        {"Latin letter with accent", U'\u00E9', 1},
        {"Cyrillic letter", U'\u0416', 1},
        {"degree sign", U'\u00B0', 1},
        {"ellipsis", U'\u2026', 1},
        {"block element", U'\u2588', 1},
        {"combining acute accent", U'\u0301', 0},
        {"combining enclosing circle", U'\u20DD', 0},
        {"Devanagari vowel sign", U'\u093F', 1},  // a spacing mark (Mc) takes its column
        {"Devanagari virama", U'\u094D', 0},
        {"zero-width space", U'\u200B', 0},
        {"zero-width joiner", U'\u200D', 0},
        {"variation selector 16", U'\uFE0F', 0},
        {"soft hyphen", U'\u00AD', 1},
        {"CJK ideograph", U'\u5199', 2},
        {"CJK ideograph extension B", U'\U00020000', 2},
        {"hiragana", U'\u3042', 2},
        {"ideographic space", U'\u3000', 2},
        {"fullwidth Latin A", U'\uFF21', 2},
        {"halfwidth katakana", U'\uFF8A', 1},
        {"Hangul syllable", U'\uAC00', 2},
        {"Hangul leading consonant", U'\u1100', 2},
        {"Hangul medial vowel", U'\u1161', 0},
        {"grinning face", U'\U0001F600', 2},
        {"camera with flash", U'\U0001F4F8', 2},
        {"skin tone modifier", U'\U0001F3FB', 2},
        {"watch", U'\u231A', 2},
        {"rocket", U'\U0001F680', 2},
        {"ballot box (text presentation)", U'\u2610', 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(characterWidth(row.point), row.width);
        EXPECT_EQ(::wcwidth(static_cast<wchar_t>(row.point)), row.width);
    }
}

// Whatever the code point, the answer is a width a terminal can have.
TEST(DisplayWidthTests, AnswersZeroOneOrTwoForAnyValue) {
    for (const char32_t point : {U'\0', U'\x1b', U'\x7f', U'\x85', char32_t{0xD800},
                                 char32_t{0xDFFF}, char32_t{0x10FFFF}, char32_t{0x110000},
                                 char32_t{0xFFFFFFFF}, char32_t{0xE0001}, char32_t{0x0378}}) {
        SCOPED_TRACE(static_cast<unsigned>(point));
        const int width = characterWidth(point);
        EXPECT_GE(width, 0);
        EXPECT_LE(width, 2);
    }
    EXPECT_EQ(characterWidth(char32_t{0x110000}), 1);
    EXPECT_EQ(characterWidth(U'\x1b'), 1);
}

}  // namespace
}  // namespace orrelin::platform
