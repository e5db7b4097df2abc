// The interface list on macOS: the kernel's NET_RT_IFLIST2 list through sysctl, one RTM_IFINFO2
// message per interface with its name, flags, index and if_data64 statistics. For a program that
// is not an Apple platform binary (ours are signed by a developer or ad hoc) the kernel rounds
// the list's byte counters down to a multiple of 1,024 and cuts them to 32 bits, as it does for
// getifaddrs' if_data; so the list's counters count as 32-bit here, and a counted interface's
// whole counters come from its own ifmib record (net.link.generic.ifdata.<index>.general), which
// the kernel fills whole for every process.
// Facts: docs/platform/macos.md#interfaces, #interface-list-64 and #interface-record.
#include "OrrelinPlatform/InterfaceAddresses.hpp"

#include <net/if.h>
#include <net/if_mib.h>
#include <net/route.h>
#include <sys/socket.h>
#include <sys/sysctl.h>

#include <algorithm>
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
static_assert(PF_LINK == mach::pfLink && NETLINK_GENERIC == mach::netlinkGeneric &&
              IFMIB_IFDATA == mach::ifmibIfData && IFDATA_GENERAL == mach::ifdataGeneral);
static_assert(sizeof(struct ifmibdata) == sizeof(mach::ifmibdata));
static_assert(offsetof(struct ifmibdata, ifmd_data) == offsetof(mach::ifmibdata, ifmd_data));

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
        // The names point into buffer_, which stays as it is until the next read. Only the low
        // 32 bits of the list's counters are the kernel's own (rounded to 1,024 bytes), whatever
        // the list's record can hold.
        for (const ListedInterface& interface : listed_) {
            const LinkData low{static_cast<std::uint32_t>(interface.data.ibytes),
                               static_cast<std::uint32_t>(interface.data.obytes), 32};
            entries.push_back(
                {interface.name, interface.flags, addressFamilyLink, low, interface.index});
        }
        return true;
    }

    // One sysctl for the interface's ifmib record. Refused for any reason but the interface's
    // absence (a sandbox, a kernel whose record is larger or smaller), the list's 32-bit counters
    // stand.
    WholeCounters wholeCounters(const InterfaceAddress& entry, LinkData& data) override {
        int name[] = {CTL_NET,
                      PF_LINK,
                      NETLINK_GENERIC,
                      IFMIB_IFDATA,
                      static_cast<int>(entry.index),
                      IFDATA_GENERAL};
        mach::ifmibdata record{};
        std::size_t size = sizeof record;
        if (entry.index == 0 || sysctl(name, 6, &record, &size, nullptr, 0) != 0) {
            return entry.index != 0 && errno == ENOENT ? WholeCounters::gone
                                                       : WholeCounters::unavailable;
        }
        return wholeCountersFromIfMibData(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&record),
                                          std::min(size, sizeof record)),
            entry.name, data);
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
