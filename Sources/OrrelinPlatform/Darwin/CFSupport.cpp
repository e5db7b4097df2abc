#include "OrrelinPlatform/Darwin/CFSupport.hpp"

namespace orrelin::platform::darwin {

CFDictionaryRef asDictionary(CFTypeRef value) noexcept {
    if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID()) {
        return nullptr;
    }
    return static_cast<CFDictionaryRef>(value);
}

CFArrayRef asArray(CFTypeRef value) noexcept {
    if (value == nullptr || CFGetTypeID(value) != CFArrayGetTypeID()) {
        return nullptr;
    }
    return static_cast<CFArrayRef>(value);
}

std::optional<std::string> utf8String(CFTypeRef value) {
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) {
        return std::nullopt;
    }
    const auto text = static_cast<CFStringRef>(value);
    // Most strings hand out their UTF-8 bytes directly; the others are converted into a buffer
    // of the largest size their length can need.
    if (const char* direct = CFStringGetCStringPtr(text, kCFStringEncodingUTF8)) {
        return std::string(direct);
    }
    const CFIndex maximum =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8);
    if (maximum < 0) {
        return std::nullopt;  // too long for any buffer
    }
    const CFIndex capacity = maximum + 1;
    std::string buffer(static_cast<std::size_t>(capacity), '\0');
    if (!CFStringGetCString(text, buffer.data(), capacity, kCFStringEncodingUTF8)) {
        return std::nullopt;
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

}  // namespace orrelin::platform::darwin
