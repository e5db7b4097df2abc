// Core Foundation helpers of the Darwin platform layer: a scoped owner that releases a reference
// on every path out of a scope, and the reading of typed values out of property lists. Internal
// to the Darwin layer; nothing above the seam sees a Core Foundation type.
// Facts: docs/platform/macos.md#core-foundation (the Create and Get rules).
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <optional>
#include <string>
#include <utility>

namespace orrelin::platform::darwin {

// Owns one Core Foundation reference obtained under the Create or Copy rule (the caller owns
// it) and releases it when the owner goes: at the end of the scope, on an early return, or when
// an exception passes. A null reference is never released (CFRelease(NULL) ends the process).
// References obtained under the Get rule are not owned and never put into one.
template <class Reference>
class CFOwner {
public:
    CFOwner() = default;
    // Takes over `reference`, which the caller owns.
    explicit CFOwner(Reference reference) noexcept : reference_(reference) {}
    ~CFOwner() { reset(); }

    CFOwner(CFOwner&& other) noexcept : reference_(std::exchange(other.reference_, nullptr)) {}
    CFOwner& operator=(CFOwner&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.reference_, nullptr));
        }
        return *this;
    }
    CFOwner(const CFOwner&) = delete;
    CFOwner& operator=(const CFOwner&) = delete;

    [[nodiscard]] Reference get() const noexcept { return reference_; }
    explicit operator bool() const noexcept { return reference_ != nullptr; }

    // The address to hand to a Copy function's output parameter; any reference held so far is
    // released first, so that the call cannot overwrite (and leak) it.
    [[nodiscard]] Reference* out() noexcept {
        reset();
        return &reference_;
    }

    // Releases the reference held, if any, and takes over `reference`.
    void reset(Reference reference = nullptr) noexcept {
        if (reference_ != nullptr) {
            CFRelease(reference_);
        }
        reference_ = reference;
    }

private:
    Reference reference_ = nullptr;
};

// `value` as a dictionary, or null when it is absent or of another type.
[[nodiscard]] CFDictionaryRef asDictionary(CFTypeRef value) noexcept;

// `value` as an array, or null when it is absent or of another type.
[[nodiscard]] CFArrayRef asArray(CFTypeRef value) noexcept;

// The UTF-8 text of `value` when it is a string; absent when it is absent, of another type, or
// cannot be encoded.
[[nodiscard]] std::optional<std::string> utf8String(CFTypeRef value);

}  // namespace orrelin::platform::darwin
