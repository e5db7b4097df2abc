/*
 * Turns values already fetched from Foundation into the platform layer's own types, with functions
 * that keep no state between calls. A value of an unexpected type becomes an absent field instead
 * of an error, so one bad resource value leaves the others intact. The remaining functions narrow
 * such a record to a key mask, vet a group identifier and produce standard orderings.
 */
#include "OrrelinPlatform/Darwin/FoundationValues.hpp"

namespace orrelin::platform::darwin {

std::optional<std::string> textOf(const FoundationValue& value) {
    // An empty string still counts as text: the result is then present but empty, not absent.
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return std::nullopt;
}

VolumeResourceValues volumeResourceValues(const FoundationValue& name,
                                          const FoundationValue& totalCapacity,
                                          const FoundationValue& availableCapacity,
                                          const FoundationValue& isBrowsable) {
    VolumeResourceValues resources;
    resources.name = textOf(name);
    if (const auto* total = std::get_if<FoundationNumber>(&totalCapacity)) {
        resources.totalCapacity = total->integer;
    }
    if (const auto* available = std::get_if<FoundationNumber>(&availableCapacity)) {
        resources.availableCapacityForImportantUsage = available->integer;
    }
    if (const auto* browsable = std::get_if<FoundationNumber>(&isBrowsable)) {
        resources.isBrowsable = browsable->truth;
    }
    return resources;
}

VolumeResourceValues onlyKeys(VolumeResourceValues values, VolumeKeys keys) {
    // Clearing is all that happens here: a requested key whose value was already absent stays
    // absent.
    if ((keys & volumeNameKey) == 0) {
        values.name.reset();
    }
    if ((keys & volumeTotalCapacityKey) == 0) {
        values.totalCapacity.reset();
    }
    if ((keys & volumeAvailableCapacityForImportantUsageKey) == 0) {
        values.availableCapacityForImportantUsage.reset();
    }
    if ((keys & volumeIsBrowsableKey) == 0) {
        values.isBrowsable.reset();
    }
    return values;
}

bool isPlainGroupComponent(std::string_view group) {
    // The explicit length 2 keeps the NUL in the search set; measured as a C string, the literal
    // would end after '/'.
    return !group.empty() && group != "." && group != ".." &&
           group.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::weak_ordering orderingOfComparisonResult(long result) {
    if (result == -1) {
        return std::weak_ordering::less;
    }
    if (result == 1) {
        return std::weak_ordering::greater;
    }
    return std::weak_ordering::equivalent;
}

std::weak_ordering byteOrdering(std::string_view a, std::string_view b) {
    // Bytes compare as unsigned, so 0xC3 sorts after 'z', and a prefix sorts first: "ab" before
    // "abc".
    return a.compare(b) <=> 0;
}

}  // namespace orrelin::platform::darwin
