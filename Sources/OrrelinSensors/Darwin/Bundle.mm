// The helper's bundle on macOS: NSBundle's main bundle, whose Info.plist the build writes
// (identifier, short version). Built with automatic reference counting.
#import <Foundation/Foundation.h>

#include "OrrelinSensors/Bundle.hpp"

namespace orrelin {
namespace {

std::optional<std::string> text(id value) {
    if (![value isKindOfClass:[NSString class]]) {
        return std::nullopt;
    }
    const char* bytes = static_cast<NSString*>(value).UTF8String;
    if (bytes == nullptr) {
        return std::nullopt;
    }
    return std::string(bytes);
}

}  // namespace

Bundle mainBundle() {
    @autoreleasepool {
        NSBundle* bundle = NSBundle.mainBundle;
        Bundle result;
        result.identifier = text(bundle.bundleIdentifier);
        // Only a text counts as the version; a number or anything else under the key does not.
        result.shortVersion =
            text([bundle objectForInfoDictionaryKey:@"CFBundleShortVersionString"]);
        result.path = text(bundle.bundlePath).value_or("");
        // The bundle does not name its executable among the calls this layer uses; the helper
        // relies on the bundle's path alone.
        return result;
    }
}

}  // namespace orrelin
