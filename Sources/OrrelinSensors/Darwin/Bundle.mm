// The helper's bundle on macOS: NSBundle's main bundle, whose Info.plist the build writes
// (identifier, short version). Only the Foundation calls are made here; which values count is
// decided by FoundationValues, plain C++. Built with automatic reference counting.
// Facts: docs/platform/macos.md#bundle.
#import <Foundation/Foundation.h>

#include "OrrelinCore/Platform/Darwin/FoundationValues.hpp"
#include "OrrelinSensors/Bundle.hpp"

namespace orrelin {
namespace {

// A Foundation object's contents: a string's text, or nothing (this file reads no numbers).
platform::darwin::FoundationValue valueOf(id object) {
    if (![object isKindOfClass:[NSString class]]) {
        return {};
    }
    const char* bytes = static_cast<NSString*>(object).UTF8String;
    return bytes != nullptr ? platform::darwin::FoundationValue(std::string(bytes))
                            : platform::darwin::FoundationValue();
}

}  // namespace

Bundle mainBundle() {
    @autoreleasepool {
        NSBundle* bundle = NSBundle.mainBundle;
        Bundle result;
        result.identifier = platform::darwin::textOf(valueOf(bundle.bundleIdentifier));
        // Only a text counts as the version; a number or anything else under the key does not.
        result.shortVersion = platform::darwin::textOf(
            valueOf([bundle objectForInfoDictionaryKey:@"CFBundleShortVersionString"]));
        result.path = platform::darwin::textOf(valueOf(bundle.bundlePath)).value_or("");
        // The bundle does not name its executable among the calls this layer uses; the helper
        // relies on the bundle's path alone.
        return result;
    }
}

}  // namespace orrelin
