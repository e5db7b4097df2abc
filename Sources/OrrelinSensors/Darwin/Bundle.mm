// The helper's bundle on macOS: NSBundle's main bundle, whose Info.plist the build writes
// (identifier, short version). Only a string counts as a value. Built with automatic reference
// counting.
// Facts: docs/platform/macos.md#bundle.
#import <Foundation/Foundation.h>

#include <optional>
#include <string>

#include "OrrelinSensors/Bundle.hpp"

namespace orrelin {
namespace {

// A Foundation object's text when it is a string with UTF-8 text; absent for anything else
// (nil, a number, another class).
std::optional<std::string> textOf(id object) {
    if (![object isKindOfClass:[NSString class]]) {
        return std::nullopt;
    }
    const char* bytes = static_cast<NSString*>(object).UTF8String;
    return bytes != nullptr ? std::optional<std::string>(bytes) : std::nullopt;
}

}  // namespace

Bundle mainBundle() {
    @autoreleasepool {
        NSBundle* bundle = NSBundle.mainBundle;
        Bundle result;
        result.identifier = textOf(bundle.bundleIdentifier);
        // Only a text counts as the version; a number or anything else under the key does not.
        result.shortVersion =
            textOf([bundle objectForInfoDictionaryKey:@"CFBundleShortVersionString"]);
        result.path = textOf(bundle.bundlePath).value_or("");
        // The bundle does not name its executable among the calls this layer uses; the helper
        // relies on the bundle's path alone.
        return result;
    }
}

}  // namespace orrelin
