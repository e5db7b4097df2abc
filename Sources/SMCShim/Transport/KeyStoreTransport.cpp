/*
 * Translates each parameter-block command into calls on the KeyStore and writes the outcome into
 * the reply. call() returns 0 on every path, so a failure shows only in result_byte, as one of the
 * SMCResult codes. A successful answer leaves result_byte as it came, so the caller has to pass in
 * a zeroed reply.
 */
#include <array>
#include <cstring>

#include "SMCShim/Transport/KeyStore.hpp"

namespace orrelin::smc {
namespace {

constexpr std::uint32_t kKeyCountCode = fourCharCode("#KEY");
constexpr std::uint32_t kUInt32Type = fourCharCode("ui32");

}  // namespace

kern_return_t KeyStoreTransport::call(const smc_param_block& request, smc_param_block& reply) {
    switch (request.command_byte) {
        case SMC_COMMAND_KEY_INFO: {
            std::optional<KeyInfo> info = store_->keyInfo(request.key_code);
            // The store is asked first, so its own "#KEY" wins; the built-in answer fills in only
            // when the store does not know that key.
            if (!info && request.key_code == kKeyCountCode) {
                info = KeyInfo{kUInt32Type, 4};
            }
            if (!info) {
                reply.result_byte = kSMCKeyNotFound;
                return 0;
            }
            reply.key_code = request.key_code;
            reply.data_type = info->type;
            reply.data_size = info->size;
            return 0;
        }
        case SMC_COMMAND_READ_KEY: {
            std::array<std::uint8_t, 32> value{};
            std::uint32_t size = 0;
            if (std::optional<KeyInfo> info = store_->keyInfo(request.key_code)) {
                size = info->size;
                switch (store_->readKey(request.key_code, value)) {
                    case ReadResult::ok:
                        break;
                    case ReadResult::notFound:
                        reply.result_byte = kSMCKeyNotFound;
                        return 0;
                    case ReadResult::failed:
                        reply.result_byte = kSMCError;
                        return 0;
                }
            } else if (request.key_code == kKeyCountCode) {
                size = 4;
                std::uint32_t count = store_->keyCount();
                if (count > kMaxKeyCount) {
                    reply.result_byte = kSMCError;
                    return 0;
                }
                // Most significant byte first: a count of 300 (0x12C) becomes 00 00 01 2C, and the
                // remaining 28 bytes become zero.
                value = {std::uint8_t(count >> 24), std::uint8_t(count >> 16),
                         std::uint8_t(count >> 8), std::uint8_t(count)};
            } else {
                reply.result_byte = kSMCKeyNotFound;
                return 0;
            }
            // Bounds the memcpy below to the 32 bytes of value. Asking for less than the key holds
            // is allowed: 2 bytes of a 4-byte key gives its first two, while 4 bytes of a 2-byte
            // key is refused.
            if (request.data_size > size || size > 32) {
                reply.result_byte = kSMCBadArgument;
                return 0;
            }
            reply.key_code = request.key_code;
            std::memcpy(reply.data_bytes, value.data(), request.data_size);
            return 0;
        }
        case SMC_COMMAND_KEY_AT_INDEX: {
            std::optional<std::uint32_t> code = store_->keyAt(request.data32);
            if (!code) {
                reply.result_byte = kSMCKeyNotFound;
                return 0;
            }
            reply.key_code = *code;
            return 0;
        }
        default:
            reply.result_byte = kSMCBadCommand;
            return 0;
    }
}

}  // namespace orrelin::smc
