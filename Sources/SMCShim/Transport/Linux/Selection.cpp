// Which SMC transport serves this machine. An image named in the environment wins outright, so
// a demo or an end-to-end test never falls back to real sensors by accident; then the real SMC
// through applesmc, whose key names and types are the SMC's own, with the hwmon chips beside it
// that the SMC does not see; otherwise the hwmon sensors that any Linux machine has, renamed
// into SMC keys. The drivers' /sys is the platform layer's system root, so a fixture tree named
// by ORRELIN_SYSTEM_ROOT stands in for them too.
#include <algorithm>
#include <array>
#include <string>

#include "OrrelinPlatform/SystemRoot.hpp"
#include "OrrelinPlatform/Posix/Environment.hpp"
#include "SMCShim/Transport/Linux/AppleSMCKeyStore.hpp"
#include "SMCShim/Transport/Linux/CombinedKeyStore.hpp"
#include "SMCShim/Transport/Linux/HwmonKeyStore.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"
#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {

namespace {

constexpr int kMaxFans = 10;  // "F0Ac" to "F9Ac"

// The SMC's own fan count, "FNum"; 0 when it has none or the key cannot be read.
int smcFanCount(KeyStore& smc) {
    std::array<std::uint8_t, 32> value{};
    if (!smc.keyInfo(fourCharCode("FNum")) ||
        smc.readKey(fourCharCode("FNum"), value) != ReadResult::ok) {
        return 0;
    }
    return std::min<int>(value[0], kMaxFans);
}

}  // namespace

std::unique_ptr<Transport> openTransport(const std::optional<std::filesystem::path>& image,
                                         const std::filesystem::path& root) {
    if (image) {
        return openImageTransport(*image);
    }
    std::unique_ptr<KeyStore> smc = openAppleSMCKeyStore(root);
    if (!smc) {
        return openHwmonTransport(root);
    }
    // A Mac's SMC does not see every sensor: the processor's coretemp and a graphics card's
    // chip are hwmon's alone, so they are served beside the SMC's keys, under names it lacks.
    KeyStore& smcKeys = *smc;
    const int smcFans = smcFanCount(smcKeys);
    std::unique_ptr<SysfsKeyStore> hwmon = discoverHwmonKeys(
        root, nullptr,
        HwmonDiscovery{[&smcKeys](std::uint32_t code) { return smcKeys.keyInfo(code).has_value(); },
                       smcFans, false});
    if (!hwmon) {
        return std::make_unique<KeyStoreTransport>(std::move(smc));
    }
    int fans = smcFans;
    while (fans < kMaxFans) {
        const std::string actual = "F" + std::to_string(fans) + "Ac";
        if (!hwmon->keyInfo(fourCharCode(actual))) {
            break;
        }
        ++fans;
    }
    return std::make_unique<KeyStoreTransport>(std::make_unique<CombinedKeyStore>(
        std::move(smc), std::move(hwmon), static_cast<std::uint8_t>(fans)));
}

std::unique_ptr<Transport> openMachineTransport() {
    std::optional<std::filesystem::path> image;
    if (std::optional<std::string> value = platform::environmentValue(kImageVariable)) {
        image = std::move(*value);
    }
    return openTransport(image, platform::systemRoot());
}

}  // namespace orrelin::smc
