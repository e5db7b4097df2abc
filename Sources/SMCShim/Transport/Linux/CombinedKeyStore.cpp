// Routing of each SMC command to the store that holds the key.
#include "SMCShim/Transport/Linux/CombinedKeyStore.hpp"

namespace orrelin::smc {
namespace {

constexpr std::uint32_t kFanCountCode = fourCharCode("FNum");
constexpr std::uint32_t kUInt8Type = fourCharCode("ui8 ");

}  // namespace

CombinedKeyStore::CombinedKeyStore(std::unique_ptr<KeyStore> first,
                                   std::unique_ptr<KeyStore> second, std::uint8_t fans)
    : first_(std::move(first)),
      second_(std::move(second)),
      fans_(fans),
      firstCount_(first_->keyCount()) {}

std::uint32_t CombinedKeyStore::keyCount() {
    const std::uint64_t count = std::uint64_t{firstCount_} + second_->keyCount();
    // Past kMaxKeyCount either way, and the transport refuses the count as it would the first's.
    return count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count);
}

std::optional<std::uint32_t> CombinedKeyStore::keyAt(std::uint32_t index) {
    if (index < firstCount_) {
        return first_->keyAt(index);
    }
    return second_->keyAt(index - firstCount_);
}

KeyStore* CombinedKeyStore::owner(std::uint32_t code) {
    if (auto known = owners_.find(code); known != owners_.end()) {
        return known->second;
    }
    KeyStore* store = nullptr;
    if (first_->keyInfo(code)) {
        store = first_.get();
    } else if (second_->keyInfo(code)) {
        store = second_.get();
    }
    // Keys of neither are not remembered: a caller asking for names at random cannot grow this.
    if (store != nullptr) {
        owners_.emplace(code, store);
    }
    return store;
}

std::optional<KeyInfo> CombinedKeyStore::keyInfo(std::uint32_t code) {
    if (code == kFanCountCode) {
        return KeyInfo{kUInt8Type, 1};
    }
    KeyStore* store = owner(code);
    return store != nullptr ? store->keyInfo(code) : std::nullopt;
}

ReadResult CombinedKeyStore::readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) {
    if (code == kFanCountCode) {
        out[0] = fans_;
        return ReadResult::ok;
    }
    KeyStore* store = owner(code);
    return store != nullptr ? store->readKey(code, out) : ReadResult::notFound;
}

std::optional<SensorName> CombinedKeyStore::sensorName(std::uint32_t code) {
    KeyStore* store = owner(code);
    return store != nullptr ? store->sensorName(code) : std::nullopt;
}

}  // namespace orrelin::smc
