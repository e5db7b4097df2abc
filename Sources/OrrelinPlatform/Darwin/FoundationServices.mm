// The Darwin calls that only Foundation offers and that no seam of its own holds: the localized
// comparison of names and the application-group container (AppGroupContainer.cpp decides which
// group), with the character widths beside them. The seams that Foundation answers have their
// own rooms (ProcessInfo.mm, Clock.mm, MountedVolumes.mm); everything else of the Darwin layer
// uses plain C interfaces. What the answers mean is decided in FoundationValues, plain C++ that
// the tests run on any system. Built with automatic reference counting; each entry point drains
// its own autorelease pool, since the library's callers may run on threads that have none.
// Facts: docs/platform/macos.md#foundation and #app-group.
#import <Foundation/Foundation.h>

#include <wchar.h>
#include <xlocale.h>

#include "OrrelinPlatform/AppGroupContainer.hpp"
#include "OrrelinPlatform/Darwin/FoundationText.hpp"
#include "OrrelinPlatform/Darwin/FoundationValues.hpp"
#include "OrrelinPlatform/DisplayWidth.hpp"

namespace orrelin::platform {

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
    @autoreleasepool {
        NSString* left = darwin::foundationString(a);
        NSString* right = darwin::foundationString(b);
        if (left == nil || right == nil) {
            // A name that is not UTF-8 has no place in the locale's order.
            return darwin::byteOrdering(a, b);
        }
        return darwin::orderingOfComparisonResult(
            static_cast<long>([left localizedStandardCompare:right]));
    }
}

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

std::optional<std::filesystem::path> appGroupContainer(std::string_view group) {
    // A group identifier is a single name; anything else could point outside the containers.
    if (!darwin::isPlainGroupComponent(group)) {
        return std::nullopt;
    }
    @autoreleasepool {
        NSString* identifier = darwin::foundationString(group);
        if (identifier == nil) {
            return std::nullopt;
        }
        NSURL* container = [NSFileManager.defaultManager
            containerURLForSecurityApplicationGroupIdentifier:identifier];
        if (container == nil || container.path == nil) {
            return std::nullopt;
        }
        return std::filesystem::path(darwin::utf8Text(container.path));
    }
}

}  // namespace orrelin::platform
