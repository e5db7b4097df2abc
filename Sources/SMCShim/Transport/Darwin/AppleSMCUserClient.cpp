// The AppleSMC user client: the three IOKit calls the bridge is shaped after, made for real.
// Facts: docs/platform/macos.md#iokit and #smc-user-client.
#include "SMCShim/Transport/Darwin/AppleSMCUserClient.hpp"

#include <IOKit/IOKitLib.h>
#include <mach/mach.h>

#include <utility>

#include "SMCShim/SMCTransport.h"

namespace orrelin::smc {
namespace {

// The bridge's statuses are IOKit's own values.
static_assert(SMC_STATUS_NOT_FOUND == kIOReturnNotFound);
static_assert(SMC_STATUS_BAD_ARGUMENT == kIOReturnBadArgument);
static_assert(sizeof(smc_param_block) == 80);

// One IOKit object reference, released with IOObjectRelease when the owner goes.
class IOObject {
public:
    explicit IOObject(io_object_t object = IO_OBJECT_NULL) noexcept : object_(object) {}
    ~IOObject() { reset(); }
    IOObject(const IOObject&) = delete;
    IOObject& operator=(const IOObject&) = delete;

    [[nodiscard]] io_object_t get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != IO_OBJECT_NULL; }

    // Hands the reference over to the caller, who now releases it.
    [[nodiscard]] io_object_t release() noexcept { return std::exchange(object_, IO_OBJECT_NULL); }

    void reset() noexcept {
        if (object_ != IO_OBJECT_NULL) {
            IOObjectRelease(object_);
            object_ = IO_OBJECT_NULL;
        }
    }

private:
    io_object_t object_;
};

class AppleSMCUserClient final : public Transport {
public:
    // Takes over the service reference, once the transport itself exists (so that a failed
    // allocation leaves the reference with its owner, who releases it).
    explicit AppleSMCUserClient(IOObject& service) noexcept : service_(service.release()) {}
    ~AppleSMCUserClient() override {
        // A connection is destroyed by closing it; releasing would leave the user client open.
        if (connection_ != IO_OBJECT_NULL) {
            IOServiceClose(connection_);
        }
    }
    AppleSMCUserClient(const AppleSMCUserClient&) = delete;
    AppleSMCUserClient& operator=(const AppleSMCUserClient&) = delete;

    kern_return_t open() override {
        if (connection_ != IO_OBJECT_NULL) {
            return KERN_SUCCESS;
        }
        if (!service_) {
            return SMC_STATUS_NOT_OPEN;
        }
        io_connect_t connection = IO_OBJECT_NULL;
        const kern_return_t status =
            IOServiceOpen(service_.get(), mach_task_self(), 0, &connection);
        // The connection holds what it needs of the service, opened or not.
        service_.reset();
        if (status == KERN_SUCCESS) {
            connection_ = connection;
        }
        return status;
    }

    kern_return_t call(const smc_param_block& request, smc_param_block& reply) override {
        std::size_t replySize = sizeof reply;
        return IOConnectCallStructMethod(connection_, SMC_STRUCT_METHOD, &request, sizeof request,
                                         &reply, &replySize);
    }

private:
    IOObject service_;
    io_connect_t connection_ = IO_OBJECT_NULL;
};

}  // namespace

std::unique_ptr<Transport> openAppleSMCUserClient() {
    CFMutableDictionaryRef matching = IOServiceMatching("AppleSMC");
    if (matching == nullptr) {
        return nullptr;
    }
    // The lookup consumes the matching dictionary whatever it finds: it is never released here.
    IOObject service(IOServiceGetMatchingService(kIOMainPortDefault, matching));
    if (!service) {
        return nullptr;
    }
    return std::make_unique<AppleSMCUserClient>(service);
}

}  // namespace orrelin::smc
