// Text between Foundation's strings and the layer's UTF-8, for the Objective-C++ files only.
#pragma once

#import <Foundation/Foundation.h>

#include <string>
#include <string_view>

namespace orrelin::platform::darwin {

// The UTF-8 text of a Foundation string; empty for nil.
inline std::string utf8Text(NSString* string) {
    const char* bytes = string.UTF8String;
    return bytes != nullptr ? std::string(bytes) : std::string();
}

// A Foundation string of UTF-8 text; nil when the bytes are not UTF-8.
inline NSString* foundationString(std::string_view text) {
    const std::string terminated(text);
    return [NSString stringWithUTF8String:terminated.c_str()];
}

}  // namespace orrelin::platform::darwin
