// The machine's power sources as the platform describes them: a list of descriptions, each a
// dictionary from the platform's text keys ("Type", "Current Capacity", "Max Capacity",
// "Is Charging", "Is Charged", "Power Source State", "Time to Empty", "Time to Full Charge",
// "BatteryHealth", ...) to values. The battery sampler applies its own rules to them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orrelin::platform {

// The values the battery sampler tells apart: a truth value, an integer, a text, or a value of
// any other kind (std::monostate), which counts as "not of the expected type" for every key.
using PowerSourceValue = std::variant<std::monostate, bool, std::int64_t, std::string>;

// One power source's description.
class PowerSourceDescription {
public:
    // The value under `key`, or null when the description has no such key.
    [[nodiscard]] const PowerSourceValue* find(std::string_view key) const;

    // Sets `key` to `value`, replacing an earlier value under the same key.
    void set(std::string_view key, PowerSourceValue value);

    // Sets `key` to a copy of `text`, reusing the storage of a text already under that slot, so
    // that refilling a description with long names and states does not allocate each time.
    void setText(std::string_view key, std::string_view text);

    // Removes every key, keeping the storage for the next fill.
    void clear() { size_ = 0; }

    [[nodiscard]] std::size_t size() const { return size_; }

private:
    // The value slot for `key`: the existing one, or a new one at the end (reusing a slot kept
    // from before the last clear()).
    PowerSourceValue& slot(std::string_view key);

    // A flat list whose slots are kept when cleared, so that a description refilled every few
    // seconds stops allocating once it has seen its keys.
    std::vector<std::pair<std::string, PowerSourceValue>> entries_;
    std::size_t size_ = 0;
};

class PowerSources {
public:
    virtual ~PowerSources() = default;

    // A fresh snapshot of every power source, in the platform's list order. Absent when there
    // is no power-source information or no list; an entry is absent when that source's
    // description cannot be had. The view stays valid until the next call.
    [[nodiscard]] virtual std::optional<std::span<const std::optional<PowerSourceDescription>>>
    copyPowerSources() = 0;
};

[[nodiscard]] std::shared_ptr<PowerSources> machinePowerSources();

}  // namespace orrelin::platform
