// Which SMC transport serves a Mac running macOS: an image named in the environment wins
// outright, as on every system, so that a demo or an end-to-end test never reads the real SMC
// by accident; otherwise the AppleSMC user client, or no service when the kernel has none.
#include "OrrelinPlatform/Posix/Environment.hpp"
#include "SMCShim/Transport/Darwin/AppleSMCUserClient.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"
#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {

std::unique_ptr<Transport> openMachineTransport() {
    if (const std::optional<std::string> image = platform::environmentValue(kImageVariable)) {
        return openImageTransport(*image);
    }
    return openAppleSMCUserClient();
}

}  // namespace orrelin::smc
