// Which SMC transport serves this machine. The image, applesmc and hwmon transports plug in
// here as they are built; until then a machine has no SMC service.
#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {

std::unique_ptr<Transport> openMachineTransport() {
    return nullptr;
}

}  // namespace orrelin::smc
