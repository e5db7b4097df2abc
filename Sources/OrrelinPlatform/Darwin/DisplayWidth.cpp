// The display width of characters on macOS, from the C library's UTF-8 locale (macOS publishes
// ICU only as a private library). The simulated Mac runs it over Linux's UTF-8 character type.
// Facts: docs/platform/macos.md, "Display width".
#include "OrrelinPlatform/DisplayWidth.hpp"

#include <wchar.h>
#include <xlocale.h>

namespace orrelin::platform {

int characterWidth(char32_t point) {
    // The C library's UTF-8 locale knows the widths (docs/platform/macos.md, "Display width");
    // the process's own locale may be "C", in which every character beyond ASCII has none. Made
    // once and never freed: it is read-only, and any thread may ask.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "UTF-8", nullptr);
    if (point > 0x10FFFF || utf8 == nullptr) {
        return 1;
    }
    if (point == 0xAD) {
        return 1;  // the soft hyphen, which terminals show
    }
    const int width = wcwidth_l(static_cast<wchar_t>(point), utf8);
    // -1 for a control or an unassigned code point, which a caller draws as one column.
    return width < 0 ? 1 : (width > 2 ? 2 : width);
}

}  // namespace orrelin::platform
