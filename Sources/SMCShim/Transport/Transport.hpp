// Driver transports: what answers the bridge's parameter blocks on a machine without the macOS
// SMC user client. A transport is chosen when the SMC service is looked up and then serves the
// connection opened on it until that connection is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "SMCShim/SMCParamBlock.h"
#include "SMCShim/SMCShim.h"

namespace orrelin::smc {

// What a driver calls the sensor behind a key (see smc_sensor_name); either text may be empty.
struct SensorName {
    std::string chip;
    std::string label;

    bool operator==(const SensorName&) const = default;
};

// One SMC as the bridge sees it: a structure-method-2 call with an 80-byte block in and out.
// A transport serves one caller at a time; the connection's owner serialises its calls.
class Transport {
public:
    virtual ~Transport() = default;

    // Opens a user-client connection on this service; a non-zero status refuses it.
    virtual kern_return_t open() { return 0; }

    // Answers one request. A non-zero result is a transport failure (the reply is not read);
    // SMC-level failures are reported through reply.result_byte.
    virtual kern_return_t call(const smc_param_block& request, smc_param_block& reply) = 0;

    // The driver's name for the sensor behind a key; absent where the transport knows none.
    [[nodiscard]] virtual std::optional<SensorName> sensorName(std::uint32_t /*code*/) {
        return std::nullopt;
    }
};

// Creates the transport for a service lookup; returns nullptr when there is no SMC service.
using TransportOpener = std::function<std::unique_ptr<Transport>()>;

// The machine's own choice, tried in this order: the simulated SMC image named by the
// environment variable ORRELIN_SMC_IMAGE (when set, and nothing else is tried; an unreadable
// image is no service), the applesmc driver, the hwmon sensors when they offer any sensor,
// otherwise no service. Nothing is logged.
[[nodiscard]] std::unique_ptr<Transport> openMachineTransport();

// Replaces the machine's choice for every later service lookup in this process (tests and
// benchmarks); an empty opener restores openMachineTransport. Open connections are unaffected.
void setTransportOpener(TransportOpener opener);

}  // namespace orrelin::smc
