// Which SMC transport serves this machine. An image named in the environment wins outright, so
// a demo or an end-to-end test never falls back to real sensors by accident; then the real SMC
// through applesmc, whose key names and types are the SMC's own; then the hwmon sensors that any
// Linux machine has, renamed into SMC keys. The drivers' /sys is the platform layer's system
// root, so a fixture tree named by ORRELIN_SYSTEM_ROOT stands in for them too.
#include "OrrelinPlatform/SystemRoot.hpp"
#include "OrrelinPlatform/Posix/Environment.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"
#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {

std::unique_ptr<Transport> openTransport(const std::optional<std::filesystem::path>& image,
                                         const std::filesystem::path& root) {
    if (image) {
        return openImageTransport(*image);
    }
    if (std::unique_ptr<Transport> appleSMC = openAppleSMCTransport(root)) {
        return appleSMC;
    }
    return openHwmonTransport(root);
}

std::unique_ptr<Transport> openMachineTransport() {
    std::optional<std::filesystem::path> image;
    if (std::optional<std::string> value = platform::environmentValue(kImageVariable)) {
        image = std::move(*value);
    }
    return openTransport(image, platform::systemRoot());
}

}  // namespace orrelin::smc
