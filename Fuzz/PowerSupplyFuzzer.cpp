// A power-supply directory's files on any bytes: the input is cut into the attribute files of
// one battery or UPS (type, scope, status, health and the integer attributes), each read the
// way the translator reads it, and the description is built from them twice into the same
// object, as a refill every few seconds does. The description always has its name, type and
// power state; it has both capacities or neither; charging and charged follow the status; time
// estimates are never negative; and a refill gives the same keys and values.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/PowerSupply.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"

namespace {

using orrelin::platform::PowerSourceDescription;
using orrelin::platform::PowerSourceValue;
using orrelin::platform::SupplyKind;

constexpr std::array<std::string_view, 10> kKeys{"Name",
                                                 "Type",
                                                 "Power Source State",
                                                 "BatteryHealth",
                                                 "Is Charging",
                                                 "Is Charged",
                                                 "Current Capacity",
                                                 "Max Capacity",
                                                 "Time to Empty",
                                                 "Time to Full Charge"};

// An attribute file's contents, at most as long as the translator's read buffer.
std::string file(FuzzedDataProvider& input) {
    return input.ConsumeRandomLengthString(64);
}

// An integer attribute as the translator reads it: absent when missing or garbled.
std::optional<std::int64_t> integer(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        return std::nullopt;  // the file is missing
    }
    return orrelin::platform::parseSysfsInteger(file(input));
}

template <class T>
const T* valueOf(const PowerSourceDescription& description, std::string_view key) {
    const PowerSourceValue* value = description.find(key);
    return value == nullptr ? nullptr : std::get_if<T>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const std::string_view trimmed = orrelin::platform::attributeText(whole);
    ORRELIN_FUZZ_CHECK(whole.starts_with(trimmed) && whole.size() - trimmed.size() <= 1);

    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(32);
    const std::string type = file(input);
    const std::optional<std::string> scope =
        input.ConsumeBool() ? std::optional<std::string>(file(input)) : std::nullopt;
    const SupplyKind kind = orrelin::platform::supplyKind(
        orrelin::platform::attributeText(type),
        scope ? std::optional<std::string_view>(orrelin::platform::attributeText(*scope))
              : std::nullopt);
    if (kind != SupplyKind::internalBattery && kind != SupplyKind::accessory &&
        kind != SupplyKind::ups) {
        return 0;  // adapters and other supplies get no description
    }
    const std::string status = file(input);
    const std::string health = file(input);
    orrelin::platform::SupplyReadings readings;
    readings.status = orrelin::platform::attributeText(status);
    readings.health = orrelin::platform::attributeText(health);
    readings.capacity = integer(input);
    readings.energyNow = integer(input);
    readings.energyFull = integer(input);
    readings.chargeNow = integer(input);
    readings.chargeFull = integer(input);
    readings.powerNow = integer(input);
    readings.currentNow = integer(input);
    readings.timeToEmptyNow = integer(input);
    readings.timeToFullNow = integer(input);
    const bool onMains = input.ConsumeBool();

    PowerSourceDescription description;
    orrelin::platform::describeSupply(name, kind, readings, onMains, description);

    const auto* givenName = valueOf<std::string>(description, "Name");
    ORRELIN_FUZZ_CHECK(givenName != nullptr && *givenName == name);
    const auto* givenType = valueOf<std::string>(description, "Type");
    ORRELIN_FUZZ_CHECK(givenType != nullptr);
    ORRELIN_FUZZ_CHECK(*givenType == (kind == SupplyKind::internalBattery ? "InternalBattery"
                                      : kind == SupplyKind::ups           ? "UPS"
                                                                          : "Accessory"));
    const auto* state = valueOf<std::string>(description, "Power Source State");
    ORRELIN_FUZZ_CHECK(state != nullptr && (*state == "AC Power" || *state == "Battery Power"));
    const auto* charging = valueOf<bool>(description, "Is Charging");
    const auto* charged = valueOf<bool>(description, "Is Charged");
    ORRELIN_FUZZ_CHECK(charging != nullptr && *charging == (readings.status == "Charging"));
    ORRELIN_FUZZ_CHECK(charged != nullptr && *charged == (readings.status == "Full"));
    ORRELIN_FUZZ_CHECK((description.find("Current Capacity") == nullptr) ==
                       (description.find("Max Capacity") == nullptr));
    for (std::string_view key : {"Time to Empty", "Time to Full Charge"}) {
        if (description.find(key) != nullptr) {
            const auto* minutes = valueOf<std::int64_t>(description, key);
            ORRELIN_FUZZ_CHECK(minutes != nullptr && *minutes >= 0);
        }
    }
    std::size_t known = 0;
    for (std::string_view key : kKeys) {
        known += description.find(key) != nullptr ? 1 : 0;
    }
    ORRELIN_FUZZ_CHECK(known == description.size());

    // A refill of the same object with the same readings describes the supply the same way.
    PowerSourceDescription fresh = description;
    orrelin::platform::describeSupply(name, kind, readings, onMains, description);
    ORRELIN_FUZZ_CHECK(description.size() == fresh.size());
    for (std::string_view key : kKeys) {
        const PowerSourceValue* before = fresh.find(key);
        const PowerSourceValue* after = description.find(key);
        ORRELIN_FUZZ_CHECK((before == nullptr) == (after == nullptr));
        ORRELIN_FUZZ_CHECK(before == nullptr || *before == *after);
    }
    return 0;
}
