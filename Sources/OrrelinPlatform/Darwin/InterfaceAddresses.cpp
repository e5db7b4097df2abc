// The interface list on macOS: the kernel's NET_RT_IFLIST2 list through sysctl, one RTM_IFINFO2
// message per interface with its flags and its if_data64 statistics, whose byte counters are 64
// bits wide. getifaddrs hands out the 32-bit if_data instead, whose byte counters the kernel
// truncates, so any interval that sees more than 4 GiB (a 10 GbE link sampled every few
// seconds) would be under-reported.
// Facts: docs/platform/macos.md#interfaces and #interface-list-64.
#include "OrrelinPlatform/InterfaceAddresses.hpp"

#include <net/if.h>
#include <net/route.h>
#include <sys/socket.h>
#include <sys/sysctl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OrrelinPlatform/Darwin/MachConversions.hpp"

namespace orrelin::platform {
namespace {

// The network sampler's rules are written in the platform's values; they must be these.
static_assert(AF_LINK == addressFamilyLink);
static_assert(IFF_UP == interfaceUp && IFF_LOOPBACK == interfaceLoopback &&
              IFF_RUNNING == interfaceRunning);
static_assert(CTL_NET == mach::ctlNet && PF_ROUTE == mach::pfRoute &&
              NET_RT_IFLIST2 == mach::netRtIfList2);
static_assert(RTM_IFINFO2 == mach::rtmIfInfo2 && RTA_IFP == mach::rtaIfp);
static_assert(sizeof(struct if_msghdr2) == sizeof(mach::if_msghdr2));
static_assert(offsetof(struct if_msghdr2, ifm_data) == offsetof(mach::if_msghdr2, ifm_data));
static_assert(offsetof(struct if_data64, ifi_ibytes) == offsetof(mach::if_data64, ifi_ibytes));
static_assert(offsetof(struct if_data64, ifi_obytes) == offsetof(mach::if_data64, ifi_obytes));

class RoutingInterfaceAddresses final : public InterfaceAddresses {
public:
    bool read(std::vector<InterfaceAddress>& entries) override {
        entries.clear();
        if (!fetch()) {
            return false;
        }
        listed_.clear();
        if (!interfacesFromIfList2(std::span<const std::uint8_t>(buffer_.data(), size_), listed_)) {
            return false;
        }
        // The names point into buffer_, which stays as it is until the next read.
        for (const ListedInterface& interface : listed_) {
            entries.push_back({interface.name, interface.flags, addressFamilyLink, interface.data});
        }
        return true;
    }

private:
    // The list's bytes into buffer_, size_ of them. The list can grow between asking for its
    // size and reading it (an interface comes up), so the buffer gets room to spare, and a read
    // that still finds it too small asks again, a few times.
    bool fetch() {
        int name[] = {CTL_NET, PF_ROUTE, 0, 0, NET_RT_IFLIST2, 0};
        for (int attempt = 0; attempt < 4; ++attempt) {
            std::size_t needed = 0;
            if (sysctl(name, 6, nullptr, &needed, nullptr, 0) != 0) {
                return false;
            }
            if (buffer_.size() < needed + needed / 8 + 512) {
                buffer_.resize(needed + needed / 8 + 512);
            }
            size_ = buffer_.size();
            if (sysctl(name, 6, buffer_.data(), &size_, nullptr, 0) == 0) {
                return true;
            }
            if (errno != ENOMEM) {
                return false;
            }
        }
        return false;
    }

    std::vector<std::uint8_t> buffer_;
    std::size_t size_ = 0;
    std::vector<ListedInterface> listed_;
};

}  // namespace

std::shared_ptr<InterfaceAddresses> machineInterfaceAddresses() {
    return std::make_shared<RoutingInterfaceAddresses>();
}

}  // namespace orrelin::platform
