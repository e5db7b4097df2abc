// The interface address list on macOS: getifaddrs, whose link-layer (AF_LINK) entries carry the
// interface's if_data statistics record.
// Facts: docs/platform/macos.md#interfaces.
#include "OrrelinPlatform/InterfaceAddresses.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "OrrelinPlatform/Darwin/MachConversions.hpp"

namespace orrelin::platform {
namespace {

// The network sampler's rules are written in the platform's values; they must be these.
static_assert(AF_LINK == addressFamilyLink);
static_assert(IFF_UP == interfaceUp && IFF_LOOPBACK == interfaceLoopback &&
              IFF_RUNNING == interfaceRunning);
static_assert(sizeof(struct if_data) == sizeof(mach::if_data));
static_assert(offsetof(struct if_data, ifi_ibytes) == offsetof(mach::if_data, ifi_ibytes));
static_assert(offsetof(struct if_data, ifi_obytes) == offsetof(mach::if_data, ifi_obytes));

// The list getifaddrs allocates, freed when the owner goes, on every path.
class InterfaceList {
public:
    InterfaceList() = default;
    ~InterfaceList() {
        if (first_ != nullptr) {
            freeifaddrs(first_);
        }
    }
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;

    [[nodiscard]] bool read() { return getifaddrs(&first_) == 0; }
    [[nodiscard]] const ifaddrs* first() const { return first_; }

private:
    ifaddrs* first_ = nullptr;
};

class BSDInterfaceAddresses final : public InterfaceAddresses {
public:
    bool read(std::vector<InterfaceAddress>& entries) override {
        InterfaceList list;
        if (!list.read()) {
            return false;
        }
        // The list is freed before returning, so the names are copied into storage kept until
        // the next call. All of them first: the views are taken once no string moves any more.
        std::size_t count = 0;
        for (const ifaddrs* entry = list.first(); entry != nullptr; entry = entry->ifa_next) {
            if (count == names_.size()) {
                names_.emplace_back();
            }
            names_[count++].assign(entry->ifa_name != nullptr ? entry->ifa_name : "");
        }
        entries.clear();
        std::size_t index = 0;
        for (const ifaddrs* entry = list.first(); entry != nullptr; entry = entry->ifa_next) {
            InterfaceAddress address;
            address.name = names_[index++];
            address.flags = entry->ifa_flags;
            if (entry->ifa_addr != nullptr) {
                address.family = entry->ifa_addr->sa_family;
                // Only a link-layer entry's data is an if_data record.
                if (*address.family == AF_LINK && entry->ifa_data != nullptr) {
                    mach::if_data record;
                    std::memcpy(&record, entry->ifa_data, sizeof record);
                    address.data = linkDataFromIfData(record);
                }
            }
            entries.push_back(address);
        }
        return true;
    }

private:
    std::vector<std::string> names_;
};

}  // namespace

std::shared_ptr<InterfaceAddresses> machineInterfaceAddresses() {
    return std::make_shared<BSDInterfaceAddresses>();
}

}  // namespace orrelin::platform
