// The latch both SMC samplers keep: the connection is opened at the first sample and the keys
// worth reading are found once on it; a machine without the SMC, or whose SMC offers none of
// them, is given up for good, so later samples cost nothing. Not installed.
#pragma once

#include <optional>
#include <vector>

#include "OrrelinCore/SMC/SMCClient.hpp"

namespace orrelin::detail {

// True when `client` is open and `found` holds what `discover(*client)` found there, not empty:
// opens the client and runs the discovery on the first call that needs them. False, and
// `unavailable` set for good, when the SMC cannot be opened or the discovery finds nothing.
// False at once while `unavailable` is set. Errors other than the SMC's refusal to open (running
// out of memory) pass through and leave the state as it was.
template <typename Found, typename Discover>
[[nodiscard]] bool discoveredSMC(std::optional<SMCClient>& client,
                                 std::optional<std::vector<Found>>& found, bool& unavailable,
                                 Discover&& discover) {
    if (unavailable) {
        return false;
    }
    if (!client) {
        try {
            client.emplace();
        } catch (const SMCClient::SMCError&) {
            unavailable = true;
            return false;
        }
    }
    if (!found) {
        found = discover(*client);
    }
    if (found->empty()) {
        unavailable = true;
        return false;
    }
    return true;
}

}  // namespace orrelin::detail
