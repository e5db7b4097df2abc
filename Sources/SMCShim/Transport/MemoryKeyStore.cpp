/*
 * Keeps keys in a vector in the order they were added, with a hash map from code to vector index,
 * so listing by position and lookup by code both avoid a search through the vector.
 */
#include "SMCShim/Transport/MemoryKeyStore.hpp"

#include <algorithm>

namespace orrelin::smc {

void MemoryKeyStore::add(const MemoryKey& key) {
    // The current size is the index a new key will get from push_back; for a known code emplace
    // changes nothing and yields the old index.
    auto [found, inserted] = byCode_.emplace(key.code, keys_.size());
    if (inserted) {
        keys_.push_back(key);
    } else {
        keys_[found->second] = key;
    }
}

std::uint32_t MemoryKeyStore::keyCount() {
    return static_cast<std::uint32_t>(keys_.size());
}

std::optional<std::uint32_t> MemoryKeyStore::keyAt(std::uint32_t index) {
    if (index >= keys_.size()) {
        return std::nullopt;
    }
    return keys_[index].code;
}

std::optional<KeyInfo> MemoryKeyStore::keyInfo(std::uint32_t code) {
    auto found = byCode_.find(code);
    if (found == byCode_.end()) {
        return std::nullopt;
    }
    const MemoryKey& key = keys_[found->second];
    return KeyInfo{key.type, key.size};
}

ReadResult MemoryKeyStore::readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) {
    auto found = byCode_.find(code);
    if (found == byCode_.end()) {
        return ReadResult::notFound;
    }
    // Copies all 32 bytes whatever the key's reported size.
    std::ranges::copy(keys_[found->second].bytes, out.begin());
    return ReadResult::ok;
}

}  // namespace orrelin::smc
