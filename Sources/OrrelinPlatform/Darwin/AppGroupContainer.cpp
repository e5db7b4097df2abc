// The entitled application groups on macOS: the running code's signature, read through the
// Security framework's code-signing calls. The container itself is the file manager's
// (FoundationServices.mm).
// Facts: docs/platform/macos.md#code-signing and #core-foundation.
#include "OrrelinPlatform/AppGroupContainer.hpp"

#include <Security/Security.h>

#include <system_error>

#include "OrrelinPlatform/Darwin/CFSupport.hpp"

namespace orrelin::platform {
namespace {

using darwin::CFOwner;

// Signing information with the signing and requirement details: the flags 2 | 4.
constexpr SecCSFlags signingInformationFlags =
    kSecCSSigningInformation | kSecCSRequirementInformation;
static_assert(signingInformationFlags == 6);

}  // namespace

std::vector<std::string> entitledAppGroups() {
    CFOwner<SecCodeRef> code;
    if (SecCodeCopySelf(kSecCSDefaultFlags, code.out()) != errSecSuccess || !code) {
        return {};
    }
    CFOwner<SecStaticCodeRef> staticCode;
    if (SecCodeCopyStaticCode(code.get(), kSecCSDefaultFlags, staticCode.out()) != errSecSuccess ||
        !staticCode) {
        return {};
    }
    CFOwner<CFDictionaryRef> information;
    if (SecCodeCopySigningInformation(staticCode.get(), signingInformationFlags,
                                      information.out()) != errSecSuccess ||
        darwin::asDictionary(information.get()) == nullptr) {
        return {};
    }
    // Both values below follow the Get rule: they belong to `information`.
    const CFDictionaryRef entitlements =
        darwin::asDictionary(CFDictionaryGetValue(information.get(), kSecCodeInfoEntitlementsDict));
    if (entitlements == nullptr) {
        return {};
    }
    const CFArrayRef groups = darwin::asArray(
        CFDictionaryGetValue(entitlements, CFSTR("com.apple.security.application-groups")));
    if (groups == nullptr) {
        return {};
    }
    // Only a list made entirely of texts counts; anything else is no list of groups.
    std::vector<std::string> names;
    const CFIndex count = CFArrayGetCount(groups);
    for (CFIndex i = 0; i < count; ++i) {
        auto name = darwin::utf8String(CFArrayGetValueAtIndex(groups, i));
        if (!name) {
            return {};
        }
        names.push_back(std::move(*name));
    }
    return names;
}

// The system makes the container private to the user and hands it out; there is nothing of
// anyone else's to guard against in it.
std::optional<std::string> prepareContainer(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // A file in the way is "not a directory", as the kernel says; libc++ reports that it exists.
    if (error == std::errc::file_exists && !std::filesystem::is_directory(directory)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        return "cannot create the directory: " + error.message();
    }
    return std::nullopt;
}

bool containerIsReadersOwn(const std::filesystem::path&) {
    return true;
}

bool fileIsReadersOwn(uid_t) {
    return true;
}

mode_t containerFileMode() {
    return 0644;
}

}  // namespace orrelin::platform
