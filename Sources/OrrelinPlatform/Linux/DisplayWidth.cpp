// Display width from ICU's character properties (docs/platform/linux.md, "Display width"). A file
// of its own, like the collation, so that a program that never measures text (the sensor helper)
// does not pull it out of the static library and never loads ICU.
#include "OrrelinPlatform/DisplayWidth.hpp"

#include <unicode/uchar.h>

#include <cstdint>

namespace orrelin::platform {

int characterWidth(char32_t point) {
    const auto character = static_cast<UChar32>(point);
    if (point > 0x10FFFF) {
        return 1;
    }
    // Terminals show the soft hyphen, although it is a format character.
    if (point == 0xAD) {
        return 1;
    }
    // The Hangul medial vowels and final consonants join the leading consonant before them into
    // one syllable of two columns.
    if (point >= 0x1160 && point <= 0x11FF) {
        return 0;
    }
    const std::int8_t category = u_charType(character);
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
        category == U_FORMAT_CHAR) {
        return 0;
    }
    const int eastAsian = u_getIntPropertyValue(character, UCHAR_EAST_ASIAN_WIDTH);
    if (eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH) {
        return 2;
    }
    return 1;
}

}  // namespace orrelin::platform
