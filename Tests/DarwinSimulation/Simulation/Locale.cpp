// The simulated C library's locales: macOS's plain UTF-8 character type, named "UTF-8", is
// Linux's "C.UTF-8", and wcwidth_l answers for a given locale as wcwidth does for the thread's
// (docs/platform/macos.md#display-width). Linux's C library has newlocale under the same name,
// which the prelude hides everywhere else.
#include <xlocale.h>

#include <cstring>

#include "Simulation/State.hpp"

using namespace orrelin::darwin_simulation::detail;

#undef newlocale
extern "C" locale_t newlocale(int mask, const char* name, locale_t base) noexcept;

extern "C" locale_t orrelin_simulated_newlocale(int mask, const char* name,
                                                locale_t base) noexcept {
    called("newlocale");
    if (name != nullptr && std::strcmp(name, "UTF-8") == 0) {
        name = "C.UTF-8";
    }
    return newlocale(mask, name, base);
}

extern "C" int wcwidth_l(wchar_t character, locale_t locale) {
    called("wcwidth_l");
    if (locale == nullptr) {
        violation("wcwidth_l: no locale");
        return -1;
    }
    const locale_t previous = uselocale(locale);
    const int width = wcwidth(character);
    uselocale(previous);
    return width;
}
