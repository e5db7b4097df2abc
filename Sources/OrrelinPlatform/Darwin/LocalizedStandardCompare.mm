// The localized order of names on macOS: Foundation's localizedStandardCompare, as the Finder
// orders them. Built with automatic reference counting; each call drains its own autorelease
// pool, since the library's callers may run on threads that have none.
// Facts: docs/platform/macos.md#foundation.
#import <Foundation/Foundation.h>

#include <compare>
#include <string_view>

#include "OrrelinPlatform/Darwin/FoundationText.hpp"
#include "OrrelinPlatform/Darwin/FoundationValues.hpp"
#include "OrrelinPlatform/MountedVolumes.hpp"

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

}  // namespace orrelin::platform
