// The Darwin character widths on the simulated Mac, whose C library answers wcwidth_l for the
// "UTF-8" locale from Linux's own UTF-8 character type: the rules the Darwin source adds (the soft
// hyphen, code points past Unicode, a control or an unassigned code point as one column, a width
// held to 2) on top of the locale's widths, and the locale made once, whatever asks.
#include <gtest/gtest.h>

#include "OrrelinPlatform/DisplayWidth.hpp"
#include "SimulatedMacTest.hpp"

namespace orrelin::darwin_simulation {
namespace {

class DarwinDisplayWidthTests : public SimulatedMacTest {};

TEST_F(DarwinDisplayWidthTests, WidthsFromTheUtf8Locale) {
    struct Row {
        const char* label;
        char32_t point;
        int width;
    };
    const Row rows[] = {
        {"a letter", U'a', 1},
        {"an accented letter", U'\u00E9', 1},
        {"a CJK ideograph", U'\u4E2D', 2},
        {"a fullwidth form", U'\uFF21', 2},
        {"a combining accent", U'\u0301', 0},
        {"the zero-width space", U'\u200B', 0},
        {"the soft hyphen, which terminals show", U'\u00AD', 1},
        {"a control, drawn as one replacement", U'\u0007', 1},
        {"past the last code point", char32_t{0x110000}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(platform::characterWidth(row.point), row.width);
    }
    // Answered from the locale object, made at most once for the whole process.
    EXPECT_GE(calls("wcwidth_l"), 1);
    EXPECT_LE(calls("newlocale"), 1);
}

}  // namespace
}  // namespace orrelin::darwin_simulation
