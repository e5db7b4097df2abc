// The SMC of a Mac running macOS: the AppleSMC kernel service's user client through IOKit.
#pragma once

#include <memory>

#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {

// Looks up the first service matching "AppleSMC" on the main port; nullptr when there is none.
// The transport opens one user-client connection (type 0, owned by this task) when the bridge
// opens the service, and exchanges each parameter block through structure method 2 with 80 bytes
// each way. The service reference is released once the open has been tried, and the connection
// is closed when the transport goes.
[[nodiscard]] std::unique_ptr<Transport> openAppleSMCUserClient();

}  // namespace orrelin::smc
