// The driver side of the bridge's connection handles. On macOS the kernel keeps the table of
// services and user-client connections; here this process keeps it, so that a handle is a plain
// number as the bridge expects and a stale or zero handle is refused instead of followed.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "SMCShim/SMCTransport.h"
#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {
namespace {

struct Table {
    std::mutex mutex;
    TransportOpener opener;
    std::uint32_t nextHandle = 1;
    // Services and connections share the handle space, as IOKit object handles do.
    std::unordered_map<std::uint32_t, std::shared_ptr<Transport>> services;
    std::unordered_map<std::uint32_t, std::shared_ptr<Transport>> connections;

    std::uint32_t newHandle() {
        std::uint32_t handle = nextHandle++;
        if (nextHandle == 0) {
            nextHandle = 1;  // 0 always means "none"
        }
        return handle;
    }
};

// Never destroyed: connections are closed by the destructors of objects with static storage
// (the sensor helper's service is one), which run at exit after every function-local static that
// was made later, this table included. A table that lives to the end of the process is one they
// can always reach.
Table& table() {
    static Table& instance = *new Table;
    return instance;
}

std::shared_ptr<Transport> findConnection(io_connect_t connection) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.connections.find(connection);
    return found == t.connections.end() ? nullptr : found->second;
}

}  // namespace

void setTransportOpener(TransportOpener opener) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.opener = std::move(opener);
}

}  // namespace orrelin::smc

using orrelin::smc::table;

extern "C" smc_service_t smc_transport_service(void) {
    orrelin::smc::TransportOpener opener;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        opener = t.opener;
    }
    // Opening may touch the file system; it runs outside the table's lock.
    std::unique_ptr<orrelin::smc::Transport> transport;
    try {
        transport = opener ? opener() : orrelin::smc::openMachineTransport();
    } catch (...) {
        transport = nullptr;  // a transport that cannot be set up is no service
    }
    if (!transport) {
        return 0;
    }
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::uint32_t handle = t.newHandle();
    t.services.emplace(handle, std::move(transport));
    return handle;
}

extern "C" kern_return_t smc_transport_open(smc_service_t service, io_connect_t* connection) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.services.find(service);
    if (found == t.services.end()) {
        return SMC_STATUS_NOT_OPEN;
    }
    if (kern_return_t status = found->second->open(); status != 0) {
        return status;
    }
    std::uint32_t handle = t.newHandle();
    t.connections.emplace(handle, found->second);
    *connection = handle;
    return 0;
}

extern "C" void smc_transport_release(smc_service_t service) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.services.erase(service);
}

extern "C" kern_return_t smc_transport_call(io_connect_t connection, uint32_t selector,
                                            const void* input, size_t input_size, void* output,
                                            size_t* output_size) {
    if (selector != SMC_STRUCT_METHOD || input_size != sizeof(smc_param_block) ||
        *output_size < sizeof(smc_param_block)) {
        return SMC_STATUS_BAD_ARGUMENT;
    }
    std::shared_ptr<orrelin::smc::Transport> transport = orrelin::smc::findConnection(connection);
    if (!transport) {
        return SMC_STATUS_NOT_OPEN;
    }
    smc_param_block request;
    smc_param_block reply;
    std::memcpy(&request, input, sizeof request);
    std::memset(&reply, 0, sizeof reply);
    kern_return_t status;
    try {
        status = transport->call(request, reply);
    } catch (...) {
        status = SMC_STATUS_NOT_OPEN;  // nothing may unwind into the C bridge
    }
    if (status == 0) {
        std::memcpy(output, &reply, sizeof reply);
        *output_size = sizeof reply;
    }
    return status;
}

extern "C" kern_return_t smc_sensor_name(io_connect_t connection, uint32_t key,
                                         char chip[SMC_SENSOR_NAME_SIZE],
                                         char label[SMC_SENSOR_NAME_SIZE]) {
    std::shared_ptr<orrelin::smc::Transport> transport = orrelin::smc::findConnection(connection);
    if (!transport) {
        return SMC_STATUS_NOT_OPEN;
    }
    std::optional<orrelin::smc::SensorName> name;
    try {
        name = transport->sensorName(key);
    } catch (...) {
        name = std::nullopt;  // nothing may unwind into a C caller
    }
    if (!name) {
        return SMC_STATUS_NOT_FOUND;
    }
    // The transports keep their texts shorter than the buffers; cut anyway, never overrun.
    auto copy = [](const std::string& text, char* out) {
        const std::size_t size = std::min(text.size(), std::size_t{SMC_SENSOR_NAME_SIZE - 1});
        std::memcpy(out, text.data(), size);
        out[size] = '\0';
    };
    copy(name->chip, chip);
    copy(name->label, label);
    return 0;
}

extern "C" kern_return_t smc_transport_close(io_connect_t connection) {
    std::shared_ptr<orrelin::smc::Transport> closing;  // destroyed after the lock is released
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.connections.find(connection);
    if (found == t.connections.end()) {
        return SMC_STATUS_NOT_OPEN;
    }
    closing = std::move(found->second);
    t.connections.erase(found);
    return 0;
}
