// The decisions of the services that only Foundation offers (MountedVolumes.mm,
// LocalizedStandardCompare.mm), in plain C++: the Objective-C++ files only fetch Foundation's objects
// and hand their contents here, so that which values count, how they map and what the fallbacks
// are is decided, and tested, without Foundation.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrrelinPlatform/MountedVolumes.hpp"

namespace orrelin::platform::darwin {

// An NSNumber's two readings: longLongValue and boolValue.
struct FoundationNumber {
    std::int64_t integer = 0;
    bool truth = false;

    bool operator==(const FoundationNumber&) const = default;
};

// A Foundation object as the decisions see it: an NSString's UTF-8 text, an NSNumber, or
// anything else (nil, another class, a string without UTF-8 text).
using FoundationValue = std::variant<std::monostate, std::string, FoundationNumber>;

// The text of a value that is a string; absent for anything else (a number included).
[[nodiscard]] std::optional<std::string> textOf(const FoundationValue& value);

// A volume's four resource values, each kept only when it is of the type its key promises: the
// name a string, the two capacities and the browsable flag numbers.
[[nodiscard]] VolumeResourceValues volumeResourceValues(const FoundationValue& name,
                                                        const FoundationValue& totalCapacity,
                                                        const FoundationValue& availableCapacity,
                                                        const FoundationValue& isBrowsable);

// `values` with only the resource values of `keys` kept; the others are absent.
[[nodiscard]] VolumeResourceValues onlyKeys(VolumeResourceValues values, VolumeKeys keys);

// Whether a group identifier is a single plain path component (not empty, ".", "..", and
// without '/' or NUL), so that its container cannot lie outside the containers.
[[nodiscard]] bool isPlainGroupComponent(std::string_view group);

// The order of an NSComparisonResult (NSOrderedAscending -1, NSOrderedSame 0,
// NSOrderedDescending 1); any other value counts as equivalent.
[[nodiscard]] std::weak_ordering orderingOfComparisonResult(long result);

// The order of two names that Foundation cannot compare (one is not UTF-8): their bytes.
[[nodiscard]] std::weak_ordering byteOrdering(std::string_view a, std::string_view b);

}  // namespace orrelin::platform::darwin
