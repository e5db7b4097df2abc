// Sensor attributes served as SMC keys. Lookups are a binary search over a vector sorted at
// discovery, so a read costs one pread and no allocation.
#include "SMCShim/Transport/Linux/SysfsKeyStore.hpp"

#include <algorithm>
#include <bit>
#include <string>

namespace orrelin::smc {
namespace {

// Turns sensor attributes and fixed bytes into keys of one vector, and answers type, value and
// name queries from it. The add methods pack a four-character name into a code and pass through
// insert, which keeps the codes sorted and unique; find depends on that order. Whether a key holds
// a file decides both its reported type and how its value is produced.
constexpr std::uint32_t kFloatType = fourCharCode("flt ");
constexpr std::uint32_t kUInt8Type = fourCharCode("ui8 ");

}  // namespace

bool SysfsKeyStore::addSensor(std::string_view name, platform::KernelFile file, double divisor,
                              std::optional<SensorName> sensor) {
    // When the name is taken, the file moved in here is destroyed along with the rejected key.
    return insert(Key{fourCharCode(name), std::move(file), divisor, 0, std::move(sensor)});
}

bool SysfsKeyStore::addFan(int fan, const std::filesystem::path& directory, std::string_view stem,
                           platform::ReadFunction read, std::optional<SensorName> sensor) {
    auto open = [&](std::string_view suffix) {
        std::string file(stem);
        file += suffix;
        return platform::KernelFile::open(directory / file, platform::KernelFile::Mode::read, read);
    };
    // A single digit keeps the name at four characters: fan 2 with "Ac" gives "F2Ac".
    auto key = [fan](std::string_view suffix) {
        std::string name = "F";
        name += static_cast<char>('0' + fan);
        name += suffix;
        return name;
    };
    // The input is opened before anything is inserted, so a fan without one leaves no limit keys
    // behind.
    std::optional<platform::KernelFile> actual = open("_input");
    if (!actual) {
        return false;
    }
    addSensor(key("Ac"), std::move(*actual), 1.0, std::move(sensor));
    if (std::optional<platform::KernelFile> minimum = open("_min")) {
        addSensor(key("Mn"), std::move(*minimum), 1.0);
    }
    if (std::optional<platform::KernelFile> maximum = open("_max")) {
        addSensor(key("Mx"), std::move(*maximum), 1.0);
    }
    return true;
}

bool SysfsKeyStore::addByte(std::string_view name, std::uint8_t value) {
    return insert(Key{fourCharCode(name), std::nullopt, 1.0, value, std::nullopt});
}

bool SysfsKeyStore::insert(Key key) {
    // The first position whose code is not below the new one serves both as the duplicate check
    // and as the insertion point.
    auto at = std::ranges::lower_bound(keys_, key.code, {}, &Key::code);
    if (at != keys_.end() && at->code == key.code) {
        return false;
    }
    keys_.insert(at, std::move(key));
    return true;
}

// The pointer refers into the vector, so a later insert may invalidate it.
const SysfsKeyStore::Key* SysfsKeyStore::find(std::uint32_t code) const {
    auto at = std::ranges::lower_bound(keys_, code, {}, &Key::code);
    return at != keys_.end() && at->code == code ? &*at : nullptr;
}

std::size_t SysfsKeyStore::sensorCount() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(keys_, [](const Key& key) { return key.file.has_value(); }));
}

std::uint32_t SysfsKeyStore::keyCount() {
    return static_cast<std::uint32_t>(keys_.size());
}

std::optional<std::uint32_t> SysfsKeyStore::keyAt(std::uint32_t index) {
    if (index >= keys_.size()) {
        return std::nullopt;
    }
    return keys_[index].code;
}

std::optional<KeyInfo> SysfsKeyStore::keyInfo(std::uint32_t code) {
    const Key* key = find(code);
    if (key == nullptr) {
        return std::nullopt;
    }
    // This must agree with readKey, which writes four bytes for a key with a file and one byte
    // otherwise.
    return key->file ? KeyInfo{kFloatType, 4} : KeyInfo{kUInt8Type, 1};
}

ReadResult SysfsKeyStore::readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) {
    const Key* key = find(code);
    if (key == nullptr) {
        return ReadResult::notFound;
    }
    if (!key->file) {
        out[0] = key->fixed;
        return ReadResult::ok;
    }
    // A failed read returns before out is touched.
    std::optional<std::int64_t> raw = key->file->readInteger();
    if (!raw) {
        return ReadResult::failed;
    }
    // The raw value fits in 32 bits, so the float is finite.
    auto value = static_cast<float>(static_cast<double>(*raw) / key->divisor);
    // The shifts below fix the byte order whatever the host's: 45000 with divisor 1000 is 45.0,
    // bits 0x42340000, stored as 00 00 34 42.
    auto bits = std::bit_cast<std::uint32_t>(value);
    out[0] = static_cast<std::uint8_t>(bits);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(bits >> 16);
    out[3] = static_cast<std::uint8_t>(bits >> 24);
    return ReadResult::ok;
}

std::optional<SensorName> SysfsKeyStore::sensorName(std::uint32_t code) {
    const Key* key = find(code);
    return key != nullptr ? key->sensor : std::nullopt;
}

}  // namespace orrelin::smc
