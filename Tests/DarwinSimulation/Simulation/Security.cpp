// The simulated code signature: the running code, its static code and its signing
// information, with the entitlements the script gives.
#include <Security/Security.h>

#include <cstdint>

#include "Simulation/State.hpp"

using namespace orrelin::darwin_simulation;
using namespace orrelin::darwin_simulation::detail;

namespace {

constexpr OSStatus success = 0;
constexpr OSStatus noSuchCode = -67065;    // errSecCSNoSuchCode
constexpr OSStatus invalidFlags = -67070;  // errSecCSInvalidFlags

// The flags each call accepts (docs/platform/macos.md#code-signing); any other bit set refuses
// the call with errSecCSInvalidFlags before anything else is looked at, as macOS does.
constexpr std::uint32_t copySelfFlags = 0;              // kSecCSDefaultFlags only
constexpr std::uint32_t copyStaticCodeFlags = 1u << 0;  // kSecCSUseAllArchitectures
// kSecCSInternalInformation 1 ... kSecCSCalculateCMSDigest 64.
constexpr std::uint32_t signingInformationFlags = 0x7Fu;

// Masks away the accepted bits and demands that nothing is left. With accepted 0x7F, flags 0x41
// leave 0 and pass, while 0x80 leaves 0x80 and is refused. With accepted 0, only flags of 0 pass.
bool acceptable(SecCSFlags flags, std::uint32_t accepted) {
    return (static_cast<std::uint32_t>(flags) & ~accepted) == 0;
}

// The signing information of the scripted signature.
DictionaryObject* signingInformation() {
    const Signature& signature = script().signature;
    auto* information = make<DictionaryObject>("SecCodeCopySigningInformation");
    // Unsigned code is not an error: the caller still gets success and a dictionary, but an empty
    // one, so each key lookup has to cope with a missing value.
    if (!signature.signedCode) {
        return information;  // unsigned code: no identifier, no entitlements
    }
    information->add(constantString("identifier"),
                     makeString("kelbo.orrelin.sensors", "signing information"));
    auto* entitlements = make<DictionaryObject>("SecCodeCopySigningInformation (entitlements)");
    entitlements->add(constantString("com.apple.security.app-sandbox"), constantBoolean(true));
    // No groups in the script means no application-groups key at all, whereas a present but empty
    // list yields the key with an empty array.
    if (signature.groups) {
        Object* groups = nullptr;
        // The text form stores the first group as a bare value instead of an array and drops the
        // others. The emptiness test keeps front() off an empty list, which takes the array branch
        // instead.
        if (signature.groupsAsText && !signature.groups->empty()) {
            groups = makeValue(signature.groups->front(), "the groups entitlement");
        } else {
            auto* array = make<ArrayObject>("the groups entitlement");
            for (const Value& group : *signature.groups) {
                Object* item = makeValue(group, "a group");
                array->items.push_back(item);
                array->held.push_back(item);
            }
            groups = array;
        }
        entitlements->add(constantString("com.apple.security.application-groups"), groups);
    }
    information->add(constantString("entitlements-dict"), entitlements);
    return information;
}

}  // namespace

extern "C" {

// The text must stay equal to the key signingInformation adds, or lookups through this constant
// find nothing. These constants are set during static initialisation, so constantString has to
// work before main starts.
const CFStringRef kSecCodeInfoEntitlementsDict =
    reinterpret_cast<CFStringRef>(constantString("entitlements-dict"));
// signingInformation adds no entry under this key, so looking it up finds nothing even for signed
// code.
const CFStringRef kSecCodeInfoEntitlements =
    reinterpret_cast<CFStringRef>(constantString("entitlements"));
const CFStringRef kSecCodeInfoIdentifier =
    reinterpret_cast<CFStringRef>(constantString("identifier"));

CFTypeID SecCodeGetTypeID(void) {
    return typeID(Kind::code);
}

OSStatus SecCodeCopySelf(SecCSFlags flags, SecCodeRef* self) {
    called("SecCodeCopySelf");
    // Flags are tested before the output pointer, so a call wrong in both ways returns
    // invalidFlags and records no violation.
    if (!acceptable(flags, copySelfFlags)) {
        return invalidFlags;
    }
    if (self == nullptr) {
        violation("SecCodeCopySelf: nowhere to put the code");
        return noSuchCode;
    }
    if (script().signature.copySelfFails) {
        return noSuchCode;
    }
    // The object carries nothing but its kind, which is what the later calls check to tell running
    // code from static code.
    struct CodeObject final : Object {
        CodeObject() : Object(Kind::code) {}
    };
    *self = reinterpret_cast<SecCodeRef>(make<CodeObject>("SecCodeCopySelf"));
    return success;
}

OSStatus SecCodeCopyStaticCode(SecCodeRef code, SecCSFlags flags, SecStaticCodeRef* staticCode) {
    called("SecCodeCopyStaticCode");
    if (!acceptable(flags, copyStaticCodeFlags)) {
        return invalidFlags;
    }
    // A null staticCode yields the same status as a bad code reference, and *staticCode is written
    // only on success.
    if (liveAs<Object>(code, Kind::code, "SecCodeCopyStaticCode") == nullptr ||
        staticCode == nullptr) {
        return noSuchCode;
    }
    struct StaticCodeObject final : Object {
        StaticCodeObject() : Object(Kind::staticCode) {}
    };
    *staticCode =
        reinterpret_cast<SecStaticCodeRef>(make<StaticCodeObject>("SecCodeCopyStaticCode"));
    return success;
}

OSStatus SecCodeCopySigningInformation(SecStaticCodeRef code, SecCSFlags flags,
                                       CFDictionaryRef* information) {
    called("SecCodeCopySigningInformation");
    if (!acceptable(flags, signingInformationFlags)) {
        return invalidFlags;
    }
    // A running code's reference is processed through its static code, so either kind does.
    const Object* object = live(code, "SecCodeCopySigningInformation");
    // The null test must precede the kind test below, which dereferences object.
    if (object == nullptr || information == nullptr) {
        return noSuchCode;
    }
    if (object->kind != Kind::staticCode && object->kind != Kind::code) {
        violation("SecCodeCopySigningInformation: not a code object");
        return noSuchCode;
    }
    *information = reinterpret_cast<CFDictionaryRef>(signingInformation());
    // The dictionary is built anew from the script on each call, so a script changed between calls
    // shows in the next result. By the Copy naming rule, the caller releases it.
    return success;
}

}  // extern "C"
