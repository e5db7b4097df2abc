// The hwmon sensors of any Linux machine presented as SMC keys, so that the temperature and fan
// samplers run unchanged where there is no SMC.
//
// Temperatures: every `temp<N>_input` of every chip under <root>/sys/class/hwmon becomes a key
// whose first two characters are the SMC group prefix of the chip's kind (processor "TC",
// graphics "TG", memory "TM", storage "TH", battery "TB", wireless "TW", enclosure "Ts", which
// takes the board's own sensors: thermal zones, embedded controllers and the Super-I/O chips of
// desktop boards); chips of no known kind get "Tx", which no classifier row matches, so their
// sensors are listed but never reported. The last two characters number the sensors of one
// prefix in base 36 ("TC00", "TC01", ... "TC0Z", "TC10", up to 1296 per prefix). The numbering
// follows the chips sorted by name and device path, then the sensor number within the chip, so the
// same hardware gives the same names after every boot even though hwmonN numbers change.
//
// Fans: every `fan<N>_input`, chips in the same order, becomes fan i (from 0, at most 10, which
// is all that a four-character name "F<i>Ac" can number) with the keys "F<i>Ac" and, where the
// chip has them, "F<i>Mn" from `fan<N>_min` and "F<i>Mx" from `fan<N>_max`; "FNum" ("ui8 ",
// one byte) holds the number of fans, 0 on a machine without any.
//
// Values are "flt " (degrees from millidegrees, RPM as they are). An attribute that cannot be
// opened at discovery is not listed; one that later fails to read (ENODEV once its device is
// removed) or holds no integer in range is a failed read of that key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "SMCShim/Transport/Linux/SysfsKeyStore.hpp"

namespace orrelin::smc {

// The two-character key prefix for a chip, from the `name` its driver gives it. A power-supply
// chip whose device reports type "Battery" is a battery whatever its name. "Tx" for chips of no
// known kind.
[[nodiscard]] std::string_view hwmonKeyPrefix(std::string_view chipName, bool isBattery);

// How the hwmon keys fit beside another SMC on the same machine (applesmc): names it already
// has are passed over, the numbering going on with the next; fans are numbered after its own;
// and its "FNum" stays the count it gives, so the store adds none.
struct HwmonDiscovery {
    std::function<bool(std::uint32_t code)> taken;  // empty: no other SMC
    int firstFan = 0;
    bool fanCount = true;
};

// A driver's text (a chip's name, a sensor's label) as a sensor's name: well-formed UTF-8 (each
// ill-formed part replaced by U+FFFD), without the white space around it, cut at a character
// boundary to at most 64 bytes. Control characters stay: every output escapes or replaces them as
// it does for any text from outside.
[[nodiscard]] std::string hwmonSensorText(std::string_view raw);

// Finds the chips under root and opens their sensor attributes. nullptr when there is no
// attribute to serve (no chip, or chips without temperature or fan inputs). `read` replaces
// pread for every later read (tests); nullptr means pread. File-system errors never throw:
// a directory that cannot be listed counts as empty, a file that cannot be opened as absent.
//
// Each key names its sensor (SensorName): the chip's `name`, or for a chip without one its
// device path ("/sys/devices/platform/..."; its kind then follows from its device's driver, and
// a chip of no known driver is an enclosure sensor), and the sensor's `temp<N>_label` or
// `fan<N>_label`, both as well-formed UTF-8 of at most 64 bytes without the white space around
// them. The applesmc chip is left out: its sensors are the SMC's, which its own transport serves.
[[nodiscard]] std::unique_ptr<SysfsKeyStore> discoverHwmonKeys(
    const std::filesystem::path& root, platform::ReadFunction read = nullptr,
    const HwmonDiscovery& discovery = {});

}  // namespace orrelin::smc
