// A transport built from a set of SMC keys: KeyStoreTransport answers the three SMC commands
// (read key, key at index, key info) from a KeyStore, so each concrete SMC (an image file,
// hwmon sensors, the applesmc driver) only says which keys it has and how to read them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {

// Packs four characters into a code, first character in the most significant byte.
// Precondition: name has exactly four bytes.
constexpr std::uint32_t fourCharCode(std::string_view name) {
    return (std::uint32_t(std::uint8_t(name[0])) << 24) |
           (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

// SMC result bytes that the key-store transports answer with.
enum SMCResult : std::uint8_t {
    kSMCSuccess = 0x00,
    kSMCError = 0x01,        // the key exists but its value cannot be read right now
    kSMCBadCommand = 0x82,   // an unknown command byte
    kSMCKeyNotFound = 0x84,  // no such key, or an index past the last key
    kSMCBadArgument = 0x89,  // a read asking for more bytes than the key holds
};

// The most keys a store is believed to hold. A real SMC holds a few thousand; a driver or image
// that announces more is broken or hostile, and walking its listing would take hours (2^31 keys
// at 195,000 a second is three hours). The client refuses such a count as well.
inline constexpr std::uint32_t kMaxKeyCount = 65'536;

struct KeyInfo {
    std::uint32_t type = 0;  // four-character code of the data type
    std::uint32_t size = 0;  // data size in bytes, at most 32 for a readable key
};

enum class ReadResult { ok, notFound, failed };

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // Number of keys, not counting "#KEY" unless the store lists it itself.
    [[nodiscard]] virtual std::uint32_t keyCount() = 0;
    // The code of the key at an index in the store's order; nullopt past the end.
    [[nodiscard]] virtual std::optional<std::uint32_t> keyAt(std::uint32_t index) = 0;
    // Type and size of a key; nullopt for an unknown key.
    [[nodiscard]] virtual std::optional<KeyInfo> keyInfo(std::uint32_t code) = 0;
    // Writes the key's current value (its size in bytes, at most 32) to the front of out.
    [[nodiscard]] virtual ReadResult readKey(std::uint32_t code,
                                             std::span<std::uint8_t, 32> out) = 0;
    // The driver's name for the sensor behind a key; absent where the store knows none.
    [[nodiscard]] virtual std::optional<SensorName> sensorName(std::uint32_t /*code*/) {
        return std::nullopt;
    }
};

// Serves a KeyStore through the parameter-block protocol. "#KEY" is answered by the transport
// (type "ui32", 4 bytes, big-endian count) unless the store knows that key itself; a store
// holding more than kMaxKeyCount keys has its count read refused (result kSMCError). A read
// returns the key's bytes, zero-filled past the size the request asked for.
class KeyStoreTransport final : public Transport {
public:
    explicit KeyStoreTransport(std::unique_ptr<KeyStore> store) : store_(std::move(store)) {}

    kern_return_t call(const smc_param_block& request, smc_param_block& reply) override;
    [[nodiscard]] std::optional<SensorName> sensorName(std::uint32_t code) override {
        return store_->sensorName(code);
    }

private:
    std::unique_ptr<KeyStore> store_;
};

}  // namespace orrelin::smc
