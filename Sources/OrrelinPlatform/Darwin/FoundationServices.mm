// The application-group container on macOS: the file manager's container URL for a group, the
// one call of that seam that only Foundation offers (AppGroupContainer.cpp reads which groups the
// code is entitled to). Built with automatic reference counting; the call drains its own
// autorelease pool, since the library's callers may run on threads that have none.
// Facts: docs/platform/macos.md#app-group.
#import <Foundation/Foundation.h>

#include "OrrelinPlatform/AppGroupContainer.hpp"
#include "OrrelinPlatform/Darwin/FoundationText.hpp"
#include "OrrelinPlatform/Darwin/FoundationValues.hpp"

namespace orrelin::platform {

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
