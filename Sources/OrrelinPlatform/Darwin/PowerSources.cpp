// The power sources on macOS: IOKit's power-source snapshot, its list and each source's
// description, copied into the seam's descriptions under the platform's own keys.
// Facts: docs/platform/macos.md#power-sources and #core-foundation.
#include "OrrelinPlatform/PowerSources.hpp"

#include <IOKit/ps/IOPSKeys.h>
#include <IOKit/ps/IOPowerSources.h>

#include "OrrelinPlatform/Darwin/CFSupport.hpp"

namespace orrelin::platform {
namespace {

using darwin::CFOwner;

// A description value as the battery sampler tells values apart: truth values, integers and
// texts; a floating-point number or anything else is of no expected type.
PowerSourceValue valueOf(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
    }
    if (type == CFNumberGetTypeID()) {
        const auto number = static_cast<CFNumberRef>(value);
        std::int64_t integer = 0;
        if (!CFNumberIsFloatType(number) &&
            CFNumberGetValue(number, kCFNumberSInt64Type, &integer)) {
            return integer;
        }
        return std::monostate{};
    }
    if (auto text = darwin::utf8String(value)) {
        return std::move(*text);
    }
    return std::monostate{};
}

class IOKitPowerSources final : public PowerSources {
public:
    std::optional<std::span<const std::optional<PowerSourceDescription>>> copyPowerSources()
        override {
        // The descriptions belong to the snapshot, which therefore outlives every read of them.
        const CFOwner<CFTypeRef> blob(IOPSCopyPowerSourcesInfo());
        if (!blob) {
            return std::nullopt;
        }
        const CFOwner<CFArrayRef> list(IOPSCopyPowerSourcesList(blob.get()));
        if (!list) {
            return std::nullopt;
        }
        const auto count = static_cast<std::size_t>(CFArrayGetCount(list.get()));
        if (sources_.size() < count) {
            sources_.resize(count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const CFTypeRef source = CFArrayGetValueAtIndex(list.get(), static_cast<CFIndex>(i));
            const CFDictionaryRef description =
                darwin::asDictionary(IOPSGetPowerSourceDescription(blob.get(), source));
            if (description == nullptr) {
                sources_[i].reset();
                continue;
            }
            PowerSourceDescription& copy = sources_[i] ? *sources_[i] : sources_[i].emplace();
            copy.clear();
            fill(copy, description);
        }
        return std::span<const std::optional<PowerSourceDescription>>(sources_.data(), count);
    }

private:
    // Core Foundation offers no listing of a dictionary's keys among the calls this layer uses,
    // so the keys are looked up by name: every key of a power source that the system reads.
    static void fill(PowerSourceDescription& copy, CFDictionaryRef description) {
        struct Key {
            const char* text;
            CFStringRef key;
        };
        const Key keys[] = {
            {kIOPSTypeKey, CFSTR(kIOPSTypeKey)},
            {kIOPSCurrentCapacityKey, CFSTR(kIOPSCurrentCapacityKey)},
            {kIOPSMaxCapacityKey, CFSTR(kIOPSMaxCapacityKey)},
            {kIOPSIsChargingKey, CFSTR(kIOPSIsChargingKey)},
            {kIOPSIsChargedKey, CFSTR(kIOPSIsChargedKey)},
            {kIOPSPowerSourceStateKey, CFSTR(kIOPSPowerSourceStateKey)},
            {kIOPSTimeToEmptyKey, CFSTR(kIOPSTimeToEmptyKey)},
            {kIOPSTimeToFullChargeKey, CFSTR(kIOPSTimeToFullChargeKey)},
            {kIOPSBatteryHealthKey, CFSTR(kIOPSBatteryHealthKey)},
            {kIOPSIsPresentKey, CFSTR(kIOPSIsPresentKey)},
            {kIOPSNameKey, CFSTR(kIOPSNameKey)},
            {kIOPSTransportTypeKey, CFSTR(kIOPSTransportTypeKey)},
        };
        for (const Key& key : keys) {
            const void* value = nullptr;
            if (CFDictionaryGetValueIfPresent(description, key.key, &value) && value != nullptr) {
                copy.set(key.text, valueOf(value));
            }
        }
    }

    // Kept between calls, so that a refill every few seconds stops allocating.
    std::vector<std::optional<PowerSourceDescription>> sources_;
};

}  // namespace

std::shared_ptr<PowerSources> machinePowerSources() {
    return std::make_shared<IOKitPowerSources>();
}

}  // namespace orrelin::platform
