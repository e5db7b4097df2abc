// Small readers for the transport tests: list a key store's names and read its values in the
// forms the tests compare against (names as text, "flt " values as floats), and ask a transport
// for a key's type.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SMCShim/SMCParamBlock.h"
#include "SMCShim/Transport/KeyStore.hpp"

namespace orrelin::smc::probe {

inline std::string name(std::uint32_t code) {
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// Every key in listing order.
inline std::vector<std::string> keys(KeyStore& store) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < store.keyCount(); ++i) {
        std::optional<std::uint32_t> code = store.keyAt(i);
        names.push_back(code ? name(*code) : "(none)");
    }
    return names;
}

// A key's type as text and its size; absent for an unknown key.
using Info = std::pair<std::string, std::uint32_t>;
inline std::optional<Info> info(KeyStore& store, std::string_view key) {
    std::optional<KeyInfo> found = store.keyInfo(fourCharCode(key));
    if (!found) {
        return std::nullopt;
    }
    return Info{name(found->type), found->size};
}

// The key's bytes (as many as its size), or absent when it is unknown or fails to read.
inline std::optional<std::vector<std::uint8_t>> bytes(KeyStore& store, std::string_view key) {
    std::optional<KeyInfo> info = store.keyInfo(fourCharCode(key));
    std::array<std::uint8_t, 32> out{};
    if (!info || info->size > out.size() ||
        store.readKey(fourCharCode(key), out) != ReadResult::ok) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(out.begin(), out.begin() + info->size);
}

// The value of a key of type "flt " (little-endian binary32); absent for a failed read. A key
// of another type is reported as NaN so that a comparison with the expected value fails.
inline std::optional<float> number(KeyStore& store, std::string_view key) {
    std::optional<KeyInfo> info = store.keyInfo(fourCharCode(key));
    std::optional<std::vector<std::uint8_t>> value = bytes(store, key);
    if (!value) {
        return std::nullopt;
    }
    if (info->type != fourCharCode("flt ") || value->size() != 4) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const auto& b = *value;
    return std::bit_cast<float>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                                std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
}

// A key's type as text and its size, asked of a transport through the key-info command as the
// bridge asks it; absent when the transport does not know the key.
inline std::optional<Info> info(Transport& transport, std::string_view key) {
    smc_param_block request{};
    smc_param_block reply{};
    request.key_code = fourCharCode(key);
    request.command_byte = SMC_COMMAND_KEY_INFO;
    if (transport.call(request, reply) != 0 || reply.result_byte != 0) {
        return std::nullopt;
    }
    return Info{name(reply.data_type), reply.data_size};
}

// A key's type as text, asked of a transport; absent when the transport does not know the key.
inline std::optional<std::string> typeOf(Transport& transport, std::string_view key) {
    std::optional<Info> found = info(transport, key);
    return found ? std::optional(found->first) : std::nullopt;
}

}  // namespace orrelin::smc::probe
