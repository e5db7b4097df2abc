// SMCClient over the C bridge: each operation is one or a few bridge calls, and every non-zero
// status becomes an SMCError that carries it unchanged.
#include "OrrelinCore/SMC/SMCClient.hpp"

#include "OrrelinCore/SMC/SMCCodec.hpp"
#include "SMCShim/SMCShim.h"

namespace orrelin {

const char* SMCClient::SMCError::what() const noexcept {
    return kind_ == Kind::open ? "OrrelinCore.SMCClient.SMCError.open"
                               : "OrrelinCore.SMCClient.SMCError.call";
}

SMCClient::SMCClient() {
    io_connect_t connection = 0;
    if (kern_return_t status = smc_open(&connection); status != 0) {
        // A failed open may still have left a handle behind; close whatever is there (0 when no
        // service was found) so that no connection outlives the failed client.
        smc_close(connection);
        throw SMCError::open(status);
    }
    connection_ = connection;
}

SMCClient::~SMCClient() {
    smc_close(connection_);
}

std::uint32_t SMCClient::keyCount() {
    std::uint32_t count = 0;
    if (kern_return_t status = smc_key_count(connection_, &count); status != 0) {
        throw SMCError::call(status);
    }
    return count;
}

std::string SMCClient::keyName(std::uint32_t index) {
    std::uint32_t key = 0;
    if (kern_return_t status = smc_key_at_index(connection_, index, &key); status != 0) {
        throw SMCError::call(status);
    }
    return SMCCodec::name(key);
}

SMCKeyDescriptor SMCClient::describe(std::string_view name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (kern_return_t status = smc_key_info(connection_, SMCCodec::code(name), &type, &size);
        status != 0) {
        throw SMCError::call(status);
    }
    return SMCKeyDescriptor{std::string(name), SMCCodec::name(type), size};
}

SMCBytes SMCClient::readBytes(const SMCKeyDescriptor& descriptor) {
    std::array<std::uint8_t, SMCBytes::capacity> buffer{};
    if (kern_return_t status =
            smc_read(connection_, SMCCodec::code(descriptor.name), descriptor.size, buffer.data());
        status != 0) {
        throw SMCError::call(status);
    }
    // The bridge refuses sizes above 32, so the size fits the buffer here.
    return SMCBytes(buffer, descriptor.size);
}

std::vector<SMCKeyDescriptor> SMCClient::keys(std::string_view prefix,
                                              std::chrono::steady_clock::duration timeLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    const std::uint32_t count = keyCount();
    if (count > maximumKeyCount) {
        throw SMCError::call(tooManyKeysStatus);
    }
    std::vector<SMCKeyDescriptor> found;
    for (std::uint32_t index = 0; index < count; ++index) {
        // The clock is cheap next to a round trip to the driver, so it is read for every key.
        if (std::chrono::steady_clock::now() > deadline) {
            throw SMCError::call(listingTimedOutStatus);
        }
        std::uint32_t key = 0;
        if (smc_key_at_index(connection_, index, &key) != 0) {
            continue;
        }
        std::string name = SMCCodec::name(key);
        if (!name.starts_with(prefix)) {
            continue;
        }
        // SMC key names are ASCII. A code that is not valid UTF-8 decodes with U+FFFD in it, and
        // that text no longer encodes to the code the SMC listed, so asking for its key info
        // would describe some other key (or none). Such a key cannot be named faithfully; it is
        // left out, like a key whose description fails.
        const std::uint32_t code = SMCCodec::code(name);
        if (code != key) {
            continue;
        }
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        if (smc_key_info(connection_, code, &type, &size) != 0) {
            continue;
        }
        found.push_back(SMCKeyDescriptor{std::move(name), SMCCodec::name(type), size});
    }
    return found;
}

std::optional<SMCSensorName> SMCClient::sensorName(std::string_view name) const {
    if (name.size() != 4) {
        return std::nullopt;
    }
    char chip[SMC_SENSOR_NAME_SIZE];
    char label[SMC_SENSOR_NAME_SIZE];
    if (smc_sensor_name(connection_, SMCCodec::code(name), chip, label) != 0) {
        return std::nullopt;
    }
    try {
        return SMCSensorName{chip, label};
    } catch (...) {
        return std::nullopt;  // out of memory: no name rather than an exception
    }
}

}  // namespace orrelin
