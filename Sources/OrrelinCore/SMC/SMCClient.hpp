// The object through which the library reads the System Management Controller. A client owns
// one open SMC connection for its whole life: creating it opens the connection, destroying it
// closes it. Its operations count, list, describe and read keys through the SMC bridge, with
// names and types converted by SMCCodec; a failing request surfaces as SMCClient::SMCError.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrrelinCore/SMC/SMCKeyDescriptor.hpp"

namespace orrelin {

// The value bytes of one key read: at most 32, held inline so that reading a key allocates
// nothing. Views as std::span<const std::uint8_t> for the codec.
class SMCBytes {
public:
    static constexpr std::size_t capacity = 32;

    SMCBytes() = default;
    // The first `size` bytes of `buffer`; `size` must not exceed `capacity`.
    SMCBytes(const std::array<std::uint8_t, capacity>& buffer, std::size_t size)
        : bytes_(buffer), size_(size) {}

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
    [[nodiscard]] const std::uint8_t* begin() const { return bytes_.data(); }
    [[nodiscard]] const std::uint8_t* end() const { return bytes_.data() + size_; }
    [[nodiscard]] std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    operator std::span<const std::uint8_t>() const { return {bytes_.data(), size_}; }

private:
    std::array<std::uint8_t, capacity> bytes_{};
    std::size_t size_ = 0;
};

// What a driver calls the sensor behind a key (see SMCClient::sensorName); either may be empty.
struct SMCSensorName {
    std::string chip;
    std::string label;

    bool operator==(const SMCSensorName&) const = default;
};

class SMCClient {
public:
    // The most keys a listing is taken with. A real SMC holds a few thousand keys at most; a
    // driver that announces more (applesmc once answered 2147483647) would have keys() walk
    // indices for hours, so such a count is refused instead of believed.
    static constexpr std::uint32_t maximumKeyCount = 65'536;
    // The longest keys() may take. A real SMC lists its keys in well under this (tens of
    // microseconds a key through IOKit); a listing still going by then is abandoned, so that a
    // slow or hostile driver cannot hold up a sampler's first sample (and the helper's first
    // publish, before which no signal is read) for longer than a tick.
    static constexpr std::chrono::milliseconds listingTimeLimit{1000};
    // The statuses of a refused listing (kIOReturnError and kIOReturnTimeout; facts:
    // docs/platform/macos.md#iokit).
    static constexpr std::int32_t tooManyKeysStatus = static_cast<std::int32_t>(0xE00002BCu);
    static constexpr std::int32_t listingTimedOutStatus = static_cast<std::int32_t>(0xE00002D6u);

    // Why a client could not be created (`open`) or a request failed (`call`), with the
    // bridge's status read as a signed 32-bit integer: -536870160 (0xE00002F0) when there is no
    // SMC service, -536870206 (0xE00002C2) for a read of more than 32 bytes, 4097 to 4351 for
    // a driver result byte, otherwise the transport's own status.
    class SMCError : public std::exception {
    public:
        enum class Kind { open, call };

        [[nodiscard]] static SMCError open(std::int32_t status) { return {Kind::open, status}; }
        [[nodiscard]] static SMCError call(std::int32_t status) { return {Kind::call, status}; }

        [[nodiscard]] Kind kind() const { return kind_; }
        [[nodiscard]] std::int32_t status() const { return status_; }
        // The case's qualified name; the error carries no message of its own.
        [[nodiscard]] const char* what() const noexcept override;

        bool operator==(const SMCError& other) const {
            return kind_ == other.kind_ && status_ == other.status_;
        }

    private:
        SMCError(Kind kind, std::int32_t status) : kind_(kind), status_(status) {}

        Kind kind_;
        std::int32_t status_;
    };

    // Opens a connection to the SMC. Throws SMCError::open with the bridge's status when that
    // fails; whatever the failed open left behind is closed first.
    SMCClient();
    // Closes the connection.
    ~SMCClient();

    SMCClient(const SMCClient&) = delete;
    SMCClient& operator=(const SMCClient&) = delete;
    SMCClient(SMCClient&&) = delete;
    SMCClient& operator=(SMCClient&&) = delete;

    // The number of keys the SMC holds. Two round trips. Throws SMCError::call.
    [[nodiscard]] std::uint32_t keyCount();

    // The name of the key at `index` (from 0), decoded as SMCCodec::name does. One round trip.
    // Throws SMCError::call, also for an index past the last key.
    [[nodiscard]] std::string keyName(std::uint32_t index);

    // The type and size of the key `name` (four ASCII characters); the descriptor keeps `name`
    // as given. One round trip. Throws SMCError::call when the SMC does not know the key.
    [[nodiscard]] SMCKeyDescriptor describe(std::string_view name);

    // The key's current value: exactly `descriptor.size` bytes. The type is not looked at. One
    // round trip; a size above 32 throws SMCError::call(-536870206) without asking the SMC.
    [[nodiscard]] SMCBytes readBytes(const SMCKeyDescriptor& descriptor);

    // Every key whose name begins with `prefix` (case-sensitive; "" matches all), described,
    // in the SMC's index order, without sorting or removing duplicates. Keys whose index lookup
    // or description fails are left out silently. Costs two round trips for the count, one per
    // index and one per matching key, so callers list once and keep the result; never longer
    // than `timeLimit` (listingTimeLimit unless a test gives another). Throws SMCError::call
    // when the key count cannot be read (with the bridge's status), when it is above
    // maximumKeyCount (tooManyKeysStatus, before any index is asked for), or when the listing
    // is not done within `timeLimit` (listingTimedOutStatus).
    [[nodiscard]] std::vector<SMCKeyDescriptor> keys(
        std::string_view prefix,
        std::chrono::steady_clock::duration timeLimit = listingTimeLimit);

    // The chip and label that the driver under this SMC gives the sensor behind key `name`:
    // Linux's hwmon chips and applesmc name theirs; the SMC itself names none. Absent when the
    // driver gives no name. Asks the transport, not the SMC: no round trip. Never throws.
    [[nodiscard]] std::optional<SMCSensorName> sensorName(std::string_view name) const;

private:
    std::uint32_t connection_ = 0;
};

}  // namespace orrelin
