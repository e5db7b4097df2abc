// The SMC keys that Linux sensor attributes stand in for: each key is backed by one open sysfs
// attribute holding an integer (millidegrees, RPM) and is served as an SMC "flt " value, the
// IEEE binary32 float in little-endian byte order that the SMC uses for it. Besides those, a
// store can hold one-byte "ui8 " keys with a fixed value, such as the fan count "FNum". The hwmon
// transport and the applesmc transport without write access build their keys here. A store is
// filled once at discovery and then used by one caller at a time, as its connection is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "SMCShim/Transport/KeyStore.hpp"

namespace orrelin::smc {

class SysfsKeyStore final : public KeyStore {
public:
    // Adds a key whose value is the attribute's integer divided by divisor (1000 turns
    // millidegrees into degrees), with the driver's name for its sensor when there is one.
    // False, and nothing added, when a key of that name is already present. Precondition: name
    // has four bytes.
    bool addSensor(std::string_view name, platform::KernelFile file, double divisor,
                   std::optional<SensorName> sensor = std::nullopt);

    // Adds fan `fan` (0 to 9) from the attributes "<stem>_input", "<stem>_min" and "<stem>_max"
    // in directory (stem "fan2"): "F<fan>Ac" from the input, named `sensor`, and "F<fan>Mn" and
    // "F<fan>Mx" where those attributes exist. False, and nothing added, when the input cannot
    // be opened.
    bool addFan(int fan, const std::filesystem::path& directory, std::string_view stem,
                platform::ReadFunction read, std::optional<SensorName> sensor = std::nullopt);

    // Adds a "ui8 " key of size 1 with a fixed value. False when the name is already present.
    bool addByte(std::string_view name, std::uint8_t value);

    // Number of keys backed by attributes (fixed keys not counted).
    [[nodiscard]] std::size_t sensorCount() const;

    // Keys are listed in ascending code order, as the SMC lists its own.
    [[nodiscard]] std::uint32_t keyCount() override;
    [[nodiscard]] std::optional<std::uint32_t> keyAt(std::uint32_t index) override;
    [[nodiscard]] std::optional<KeyInfo> keyInfo(std::uint32_t code) override;
    // Re-reads the attribute; failed when the read fails (a removed device gives ENODEV) or the
    // contents are no integer in range. No allocation and no directory access.
    [[nodiscard]] ReadResult readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) override;
    [[nodiscard]] std::optional<SensorName> sensorName(std::uint32_t code) override;

private:
    struct Key {
        std::uint32_t code = 0;
        std::optional<platform::KernelFile> file;  // absent for a fixed key
        double divisor = 1.0;
        std::uint8_t fixed = 0;
        std::optional<SensorName> sensor;
    };

    [[nodiscard]] const Key* find(std::uint32_t code) const;
    bool insert(Key key);

    std::vector<Key> keys_;  // sorted by code
};

}  // namespace orrelin::smc
