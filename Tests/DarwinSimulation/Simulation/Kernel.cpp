// The simulated kernel: the Mach host's processor load and virtual-memory statistics with the
// memory and port references they hand out, sysctlbyname, and getifaddrs.
#include <ifaddrs.h>
#include <mach/mach.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/sysctl.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/State.hpp"

using namespace orrelin::darwin_simulation;
using namespace orrelin::darwin_simulation::detail;

namespace {

// Mach's values as docs/platform/macos.md#types and #host-statistics give them.
constexpr kern_return_t kernSuccess = 0;
constexpr kern_return_t kernInvalidAddress = 1;
constexpr kern_return_t kernInvalidArgument = 4;
constexpr kern_return_t kernFailure = 5;
constexpr kern_return_t kernInvalidName = 15;
constexpr kern_return_t kernInvalidRight = 17;
constexpr int processorCPULoadInfo = 2;  // flavour of host_processor_info
constexpr int hostVMInfo64 = 4;          // flavour of host_statistics64
constexpr mach_msg_type_number_t vmInfo64Words = 38;
constexpr mach_msg_type_number_t vmInfo64FirstRevisionWords = 24;
constexpr std::size_t integerSize = 4;  // sizeof(integer_t)
// Port names of this task's rights, any distinct numbers.
constexpr mach_port_t taskPort = 0x103;
constexpr mach_port_t hostPort = 0x407;

// The address families and the statistics record of the interface list.
constexpr std::uint8_t afInet = 2;
constexpr std::uint8_t afLink = 18;
constexpr std::size_t ifDataSize = 96;
constexpr std::size_t ifDataIBytes = 40;
constexpr std::size_t ifDataOBytes = 44;

bool checkHost(host_t host, const char* call) {
    if (host != hostPort || ledger().hostReferences <= 0) {
        violation(std::string(call) + ": not a host port this task holds a reference to");
        return false;
    }
    return true;
}

void put32(std::uint8_t* bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

}  // namespace

extern "C" {

mach_port_t mach_task_self_ = taskPort;

mach_port_t mach_host_self(void) {
    called("mach_host_self");
    // Each call adds a user reference to the same name.
    ++ledger().hostReferences;
    return hostPort;
}

kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name) {
    called("mach_port_deallocate");
    if (task != taskPort) {
        violation("mach_port_deallocate: not this task's space");
        return kernInvalidArgument;
    }
    if (name != hostPort) {
        violation("mach_port_deallocate: a name this task does not hold");
        return kernInvalidName;
    }
    if (ledger().hostReferences <= 0) {
        violation("mach_port_deallocate: more references given back than taken");
        return kernInvalidRight;
    }
    --ledger().hostReferences;
    return kernSuccess;
}

kern_return_t host_processor_info(host_t host, processor_flavor_t flavor,
                                  natural_t* out_processor_count,
                                  processor_info_array_t* out_processor_info,
                                  mach_msg_type_number_t* out_processor_infoCnt) {
    called("host_processor_info");
    if (!checkHost(host, "host_processor_info")) {
        return kernInvalidArgument;
    }
    if (flavor != processorCPULoadInfo) {
        return kernInvalidArgument;
    }
    if (out_processor_count == nullptr || out_processor_info == nullptr ||
        out_processor_infoCnt == nullptr) {
        violation("host_processor_info: an output is missing");
        return kernInvalidArgument;
    }
    const Host& machine = script().host;
    if (machine.processorInfoFails) {
        return kernFailure;
    }
    // The array is allocated in the caller's address space: four words per processor, in the
    // order user, system, idle, nice.
    const std::size_t words = machine.processors.size() * 4;
    const std::size_t bytes = words * integerSize;
    auto* array = static_cast<std::uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
    for (std::size_t i = 0; i < machine.processors.size(); ++i) {
        const ProcessorTicks& ticks = machine.processors[i];
        put32(array, (i * 4 + 0) * integerSize, ticks.user);
        put32(array, (i * 4 + 1) * integerSize, ticks.system);
        put32(array, (i * 4 + 2) * integerSize, ticks.idle);
        put32(array, (i * 4 + 3) * integerSize, ticks.nice);
    }
    ledger().processorArrays[reinterpret_cast<std::uintptr_t>(array)] = bytes;
    *out_processor_count = static_cast<natural_t>(machine.processors.size());
    *out_processor_info = reinterpret_cast<processor_info_array_t>(array);
    *out_processor_infoCnt = static_cast<mach_msg_type_number_t>(words);
    return kernSuccess;
}

kern_return_t vm_deallocate(vm_map_t target_task, vm_address_t address, vm_size_t size) {
    called("vm_deallocate");
    if (target_task != taskPort) {
        violation("vm_deallocate: not this task");
        return kernInvalidArgument;
    }
    auto& arrays = ledger().processorArrays;
    const auto found = arrays.find(address);
    if (found == arrays.end()) {
        violation("vm_deallocate: no region handed out at this address");
        return kernInvalidAddress;
    }
    if (size != found->second) {
        // The kernel would give back only part of the region (or more than it): the rest leaks.
        violation("vm_deallocate: " + std::to_string(size) + " bytes given back for a region of " +
                  std::to_string(found->second));
        return kernInvalidArgument;
    }
    std::free(reinterpret_cast<void*>(address));
    arrays.erase(found);
    return kernSuccess;
}

kern_return_t host_statistics64(host_t host_priv, host_flavor_t flavor,
                                host_info64_t host_info64_out,
                                mach_msg_type_number_t* host_info64_outCnt) {
    called("host_statistics64");
    if (!checkHost(host_priv, "host_statistics64")) {
        return kernInvalidArgument;
    }
    if (flavor != hostVMInfo64) {
        return kernInvalidArgument;
    }
    if (host_info64_out == nullptr || host_info64_outCnt == nullptr) {
        violation("host_statistics64: an output is missing");
        return kernInvalidArgument;
    }
    const Host& machine = script().host;
    if (machine.vmStatisticsFails) {
        return kernFailure;
    }
    const mach_msg_type_number_t capacity = *host_info64_outCnt;
    if (capacity < vmInfo64FirstRevisionWords) {
        return kernFailure;
    }
    // struct vm_statistics64, field by field at its offsets.
    std::uint8_t record[vmInfo64Words * integerSize] = {};
    const VMStatistics& vm = machine.vm;
    put32(record, 0, vm.free);
    put32(record, 4, vm.active);
    put32(record, 8, vm.inactive);
    put32(record, 12, vm.wire);
    put32(record, 88, vm.purgeable);
    put32(record, 92, vm.speculative);
    put32(record, 128, vm.compressor);
    put32(record, 132, vm.throttled);
    put32(record, 136, vm.external);
    put32(record, 140, vm.internal);
    // A count of 24 to 37 (or an older kernel) fills only the first revision's 96 bytes.
    const mach_msg_type_number_t words =
        capacity >= vmInfo64Words && machine.vmRecordWords >= vmInfo64Words
            ? vmInfo64Words
            : vmInfo64FirstRevisionWords;
    std::memcpy(host_info64_out, record, words * integerSize);
    *host_info64_outCnt = words;
    return kernSuccess;
}

int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen) {
    called("sysctlbyname");
    if (name == nullptr || oldlenp == nullptr) {
        violation("sysctlbyname: no name or no length");
        errno = EINVAL;
        return -1;
    }
    if (newp != nullptr || newlen != 0) {
        // Only reads happen here; a write needs privileges the layer does not have.
        errno = EPERM;
        return -1;
    }
    const Kernel& kernel = script().kernel;
    if (kernel.failing.count(name) != 0) {
        errno = EIO;
        return -1;
    }
    const auto found = kernel.values.find(name);
    if (found == kernel.values.end()) {
        errno = ENOENT;
        return -1;
    }
    const std::string& value = found->second;
    if (oldp == nullptr) {
        *oldlenp = value.size();
        return 0;
    }
    if (*oldlenp < value.size()) {
        // What fits is copied, and the call fails.
        std::memcpy(oldp, value.data(), *oldlenp);
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, value.data(), value.size());
    *oldlenp = value.size();
    return 0;
}

}  // extern "C"

namespace {

// The routing messages of the NET_RT_IFLIST2 list (docs/platform/macos.md#interfaces).
constexpr int ctlNet = 4;
constexpr int pfRoute = 17;
constexpr int netRtIfList2 = 6;
constexpr std::uint8_t rtmVersion = 5;
constexpr std::uint8_t rtmIfInfo2 = 0x12;
constexpr std::uint8_t rtmNewMaddr2 = 0x13;
constexpr std::uint32_t rtaIfp = 0x10;
constexpr std::uint32_t rtaIfa = 0x20;
constexpr std::size_t ifMsghdr2Size = 160;
constexpr std::size_t ifDataOffset = 32;    // ifm_data in if_msghdr2
constexpr std::size_t ifData64IBytes = 64;  // in if_data64
constexpr std::size_t ifData64OBytes = 72;
constexpr std::size_t ifmaMsghdr2Size = 20;

void put16(std::uint8_t* bytes, std::size_t offset, std::uint16_t value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

void put64(std::uint8_t* bytes, std::size_t offset, std::uint64_t value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

std::size_t roundUp4(std::size_t size) {
    return size == 0 ? 4 : (size + 3) / 4 * 4;
}

// The list as the kernel lays it out: per interface an RTM_IFINFO2 message (if_msghdr2 and the
// interface's sockaddr_dl), then, for one with addresses, a multicast address message.
std::vector<std::uint8_t> interfaceList(const Interfaces& network) {
    std::vector<std::uint8_t> list;
    for (std::size_t index = 0; index < network.interfaces.size(); ++index) {
        const Interface& interface = network.interfaces[index];
        const auto linkIndex = static_cast<std::uint16_t>(index + 1);
        // sockaddr_dl: 8 bytes of header, the name, then the 6-byte Ethernet address.
        const std::size_t linkLength = std::max<std::size_t>(20, 8 + interface.name.size() + 6);
        std::vector<std::uint8_t> message(ifMsghdr2Size + roundUp4(linkLength), 0);
        put16(message.data(), 0, static_cast<std::uint16_t>(message.size()));
        message[2] = rtmVersion;
        message[3] = rtmIfInfo2;
        put32(message.data(), 4, rtaIfp);
        put32(message.data(), 8, interface.flags);
        put16(message.data(), 12, linkIndex);
        put32(message.data(), 20, 128);  // ifm_snd_maxlen
        std::uint8_t* data = message.data() + ifDataOffset;
        data[0] = 6;  // IFT_ETHER
        put32(data, 8, 1500);
        // Packets, errors and the rest, each distinct, around the byte counters.
        for (std::size_t offset = 16; offset < 112; offset += 8) {
            put64(data, offset, 90000 + offset);
        }
        const auto bytes = interface.bytes.value_or(std::pair<std::uint64_t, std::uint64_t>{});
        put64(data, ifData64IBytes, bytes.first);
        put64(data, ifData64OBytes, bytes.second);
        std::uint8_t* link = message.data() + ifMsghdr2Size;
        link[0] = static_cast<std::uint8_t>(linkLength);
        link[1] = afLink;
        put16(link, 2, linkIndex);
        link[4] = 6;  // IFT_ETHER
        link[5] = static_cast<std::uint8_t>(interface.name.size());
        link[6] = 6;
        std::memcpy(link + 8, interface.name.data(), interface.name.size());
        list.insert(list.end(), message.begin(), message.end());
        if (interface.hasInternetAddress) {
            // ifma_msghdr2 and a sockaddr_in of 16 bytes.
            std::vector<std::uint8_t> address(ifmaMsghdr2Size + 16, 0);
            put16(address.data(), 0, static_cast<std::uint16_t>(address.size()));
            address[2] = rtmVersion;
            address[3] = rtmNewMaddr2;
            put32(address.data(), 4, rtaIfa);
            put16(address.data(), 12, linkIndex);
            address[ifmaMsghdr2Size] = 16;
            address[ifmaMsghdr2Size + 1] = afInet;
            list.insert(list.end(), address.begin(), address.end());
        }
    }
    return list;
}

}  // namespace

extern "C" {

int sysctl(int* name, u_int namelen, void* oldp, size_t* oldlenp, void* newp, size_t newlen) {
    called("sysctl");
    if (name == nullptr || oldlenp == nullptr) {
        violation("sysctl: no name or no length");
        errno = EINVAL;
        return -1;
    }
    const bool interfaces = namelen == 6 && name[0] == ctlNet && name[1] == pfRoute &&
                            name[2] == 0 && name[3] == 0 && name[4] == netRtIfList2 && name[5] == 0;
    if (!interfaces) {
        violation(
            "sysctl: the simulation answers {CTL_NET, PF_ROUTE, 0, 0, NET_RT_IFLIST2, 0} "
            "only; every other value is read with sysctlbyname");
        errno = ENOENT;
        return -1;
    }
    if (newp != nullptr || newlen != 0) {
        errno = EPERM;
        return -1;
    }
    if (script().network.fails) {
        errno = EIO;
        return -1;
    }
    const std::vector<std::uint8_t> list = interfaceList(script().network);
    if (oldp == nullptr) {
        *oldlenp = list.size();
        if (script().network.afterSizeQuery) {
            const std::function<void()> hook = script().network.afterSizeQuery;
            hook();
        }
        return 0;
    }
    if (*oldlenp < list.size()) {
        // The kernel copies whole messages only, and tells the caller there was not room.
        errno = ENOMEM;
        return -1;
    }
    if (!list.empty()) {  // an empty list has no data to copy from
        std::memcpy(oldp, list.data(), list.size());
    }
    *oldlenp = list.size();
    return 0;
}

// getloadavg(3), answered from the script. Declared noexcept as the C library declares it.
int getloadavg(double loadavg[], int nelem) noexcept {
    called("getloadavg");
    // The C library declares the array non-null, so that is not checked here.
    if (nelem < 1 || nelem > 3) {
        violation("getloadavg: asked for " + std::to_string(nelem) + " averages, not 1 to 3");
        return -1;
    }
    const LoadAverages& load = script().load;
    if (load.available < 0) {
        return -1;
    }
    const int filled = std::min(nelem, load.available);
    for (int i = 0; i < filled; ++i) {
        loadavg[i] = load.averages[static_cast<std::size_t>(i)];
    }
    return filled;
}

// ---- The interface list ------------------------------------------------------------------------

namespace {

// One list as getifaddrs hands it out: every entry, name and address in one allocation here.
struct InterfaceList {
    std::vector<ifaddrs> entries;
    std::vector<std::unique_ptr<char[]>> names;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;  // addresses and statistics

    std::uint8_t* block(std::size_t size) {
        // new[] of bytes is aligned for any fundamental type, which if_data (aligned to 4) and
        // the socket addresses need.
        blocks.push_back(std::make_unique<std::uint8_t[]>(size));
        return blocks.back().get();
    }
};

}  // namespace

int getifaddrs(struct ifaddrs** out) {
    called("getifaddrs");
    if (out == nullptr) {
        violation("getifaddrs: nowhere to put the list");
        errno = EINVAL;
        return -1;
    }
    const Interfaces& network = script().network;
    if (network.fails) {
        errno = ENOMEM;
        return -1;
    }
    auto list = std::make_unique<InterfaceList>();
    std::size_t count = 0;
    for (const Interface& interface : network.interfaces) {
        count += interface.hasInternetAddress ? 2 : 1;
    }
    if (count == 0) {
        *out = nullptr;
        return 0;
    }
    list->entries.resize(count);
    std::size_t next = 0;
    for (std::size_t index = 0; index < network.interfaces.size(); ++index) {
        const Interface& interface = network.interfaces[index];
        auto name = std::make_unique<char[]>(interface.name.size() + 1);
        std::memcpy(name.get(), interface.name.c_str(), interface.name.size() + 1);
        char* const entryName = name.get();
        list->names.push_back(std::move(name));

        // The link-layer entry: a sockaddr_dl (20 bytes: length, family, index) and, unless
        // the script says otherwise, the interface's if_data.
        ifaddrs& link = list->entries[next++];
        link.ifa_name = entryName;
        link.ifa_flags = interface.flags;
        std::uint8_t* address = list->block(20);
        address[0] = 20;
        address[1] = afLink;
        const auto linkIndex = static_cast<std::uint16_t>(index + 1);
        std::memcpy(address + 2, &linkIndex, sizeof linkIndex);
        link.ifa_addr = reinterpret_cast<sockaddr*>(address);
        if (interface.bytes) {
            std::uint8_t* data = list->block(ifDataSize);
            // if_data's counters are the kernel's, cut to 32 bits.
            put32(data, ifDataIBytes, static_cast<std::uint32_t>(interface.bytes->first));
            put32(data, ifDataOBytes, static_cast<std::uint32_t>(interface.bytes->second));
            link.ifa_data = data;
        }
        if (interface.hasInternetAddress) {
            // A protocol address: a sockaddr_in (16 bytes) and no statistics.
            ifaddrs& inet = list->entries[next++];
            inet.ifa_name = entryName;
            inet.ifa_flags = interface.flags;
            std::uint8_t* inetAddress = list->block(16);
            inetAddress[0] = 16;
            inetAddress[1] = afInet;
            inetAddress[4] = 192;
            inetAddress[5] = 0;
            inetAddress[6] = 2;
            inetAddress[7] = static_cast<std::uint8_t>(index + 1);
            inet.ifa_addr = reinterpret_cast<sockaddr*>(inetAddress);
        }
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        list->entries[i].ifa_next = &list->entries[i + 1];
    }
    ifaddrs* head = list->entries.data();
    std::shared_ptr<InterfaceList> owner(std::move(list));
    ledger().interfaceLists[head] = [owner]() mutable { owner.reset(); };
    *out = head;
    return 0;
}

void freeifaddrs(struct ifaddrs* list) {
    called("freeifaddrs");
    auto& lists = ledger().interfaceLists;
    const auto found = lists.find(list);
    if (found == lists.end()) {
        violation("freeifaddrs: not the head of a list getifaddrs handed out (freed twice?)");
        return;
    }
    found->second();
    lists.erase(found);
}

}  // extern "C"

// The page size from the script; anything else from the C library, whose sysconf the prelude's
// name hides everywhere else.
#undef sysconf
extern "C" long sysconf(int name) noexcept;

extern "C" long orrelin_simulated_sysconf(int name) noexcept {
    called("sysconf");
    if (name == _SC_PAGESIZE) {
        return script().host.pageSize;
    }
    return sysconf(name);
}
