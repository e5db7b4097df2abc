// Two SMCs of one machine served as one: the applesmc driver's keys (the real SMC) and the hwmon
// chips beside it (the processor's coretemp, the graphics card's sensors), which the SMC does not
// see. Keys of the first come first in the listing, then those of the second; a key both hold is
// the first's (the hwmon discovery passes over the SMC's names, so none should be). "FNum" counts
// the fans of both, the second's numbered after the first's.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "SMCShim/Transport/KeyStore.hpp"

namespace orrelin::smc {

class CombinedKeyStore final : public KeyStore {
public:
    // `fans`: the number the combined "FNum" holds (0 to 10).
    CombinedKeyStore(std::unique_ptr<KeyStore> first, std::unique_ptr<KeyStore> second,
                     std::uint8_t fans);

    [[nodiscard]] std::uint32_t keyCount() override;
    [[nodiscard]] std::optional<std::uint32_t> keyAt(std::uint32_t index) override;
    [[nodiscard]] std::optional<KeyInfo> keyInfo(std::uint32_t code) override;
    [[nodiscard]] ReadResult readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) override;
    [[nodiscard]] std::optional<SensorName> sensorName(std::uint32_t code) override;

private:
    // The store that answers for a key: the first when it knows it, else the second, else none.
    // Remembered per key, since asking applesmc's listing for a key it lacks is a search of a
    // dozen driver round trips.
    [[nodiscard]] KeyStore* owner(std::uint32_t code);

    std::unique_ptr<KeyStore> first_;
    std::unique_ptr<KeyStore> second_;
    std::uint8_t fans_;
    std::uint32_t firstCount_;  // read once: the first store's count is its driver's
    std::unordered_map<std::uint32_t, KeyStore*> owners_;
};

}  // namespace orrelin::smc
