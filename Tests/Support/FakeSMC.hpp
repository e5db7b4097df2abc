// A programmable SMC for unit tests. While a FakeSMC lives, every SMC service lookup in the
// process finds it, so the bridge, the client and the samplers run their real code against it.
// It records every request, counts calls per command and key, and injects transport statuses
// and driver result bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SMCShim/SMCParamBlock.h"
#include "SMCShim/SMCShim.h"

namespace orrelin::testing {

class FakeSMC {
public:
    // A failure injected into later calls. Unset selectors match every call.
    struct Failure {
        std::optional<std::uint8_t> command = {};  // SMC_COMMAND_*
        std::optional<std::string> key = {};       // the request's key code, as four characters
        std::optional<std::uint32_t> index = {};   // the request's data32 (key at index)
        kern_return_t status = 0;     // non-zero: the call itself fails with this status
        std::uint8_t resultByte = 0;  // otherwise: the driver answers with this result
        int times = -1;               // how many matching calls fail; -1 for all
    };

    FakeSMC();
    ~FakeSMC();
    FakeSMC(const FakeSMC&) = delete;
    FakeSMC& operator=(const FakeSMC&) = delete;

    // Adds a key in driver order. The reported size defaults to the number of bytes given.
    void addKey(std::string_view name, std::string_view type, std::vector<std::uint8_t> bytes,
                std::optional<std::uint32_t> size = std::nullopt);

    // When missing, a service lookup finds no SMC (smc_open gives the not-found status).
    void setServiceMissing(bool missing);
    // A non-zero status makes opening a connection fail with it.
    void setOpenStatus(kern_return_t status);
    void inject(Failure failure);
    void clearFailures();
    // Runs after the fake has answered a call, to rewrite the reply (kept as the answer).
    void setReplyHook(std::function<void(const smc_param_block&, smc_param_block&)> hook);

    // Makes room for this many recorded requests, so that recording them allocates nothing
    // (for tests that count the allocations of the code under test).
    void reserveRequests(std::size_t count);

    [[nodiscard]] int serviceLookups() const;
    [[nodiscard]] int openConnections() const;  // opened and not yet closed
    [[nodiscard]] int calls() const;            // structure-method calls of all kinds
    [[nodiscard]] int calls(std::uint8_t command) const;
    [[nodiscard]] int calls(std::uint8_t command, std::string_view key) const;
    [[nodiscard]] std::vector<smc_param_block> requests() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Four characters as the code the driver sees, first character most significant.
std::uint32_t code(std::string_view name);

}  // namespace orrelin::testing
