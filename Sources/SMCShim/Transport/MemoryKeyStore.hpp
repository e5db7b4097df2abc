// A key store whose values are fixed bytes held in memory: the simulated SMC that an image file
// describes, and the programmable fake of the tests.
#pragma once

#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SMCShim/Transport/KeyStore.hpp"

namespace orrelin::smc {

struct MemoryKey {
    std::uint32_t code = 0;
    std::uint32_t type = 0;
    std::uint32_t size = 0;                // reported data size; may differ from the bytes held
    std::array<std::uint8_t, 32> bytes{};  // the value, zero-filled
};

class MemoryKeyStore final : public KeyStore {
public:
    // Adds a key after the existing ones; a second key with the same code replaces the value
    // and type of the first but keeps its place in the order.
    void add(const MemoryKey& key);

    [[nodiscard]] std::uint32_t keyCount() override;
    [[nodiscard]] std::optional<std::uint32_t> keyAt(std::uint32_t index) override;
    [[nodiscard]] std::optional<KeyInfo> keyInfo(std::uint32_t code) override;
    [[nodiscard]] ReadResult readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) override;

private:
    std::vector<MemoryKey> keys_;
    std::unordered_map<std::uint32_t, std::size_t> byCode_;
};

}  // namespace orrelin::smc
