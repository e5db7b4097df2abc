// The simulated kernel: the Mach host's processor load and virtual-memory statistics with the
// memory and port references they hand out, sysctlbyname, sysctl of the interface list and the
// ifmib records, and getifaddrs, each handing a process what xnu hands one that is not Apple's
// unless the script makes it a platform binary.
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
        // Nothing is copied, and the length is set to 0 (see copyOut below).
        *oldlenp = 0;
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, value.data(), value.size());
    *oldlenp = value.size();
    return 0;
}

}  // extern "C"

namespace {

// The routing messages of the interface lists and the ifmib records
// (docs/platform/macos.md#interface-list-64, #interface-counters and #interface-record).
constexpr int ctlNet = 4;
constexpr int pfRoute = 17;
constexpr int pfLink = 18;
constexpr int netRtIfList2 = 6;
constexpr int netlinkGeneric = 0;
constexpr int ifmibIfData = 2;
constexpr int ifdataGeneral = 1;
constexpr std::uint8_t rtmVersion = 5;
constexpr std::uint8_t rtmNewAddr = 0xc;
constexpr std::uint8_t rtmIfInfo2 = 0x12;
constexpr std::uint8_t rtmNewMaddr2 = 0x13;
constexpr std::uint32_t rtaGateway = 0x2;
constexpr std::uint32_t rtaNetmask = 0x4;
constexpr std::uint32_t rtaIfp = 0x10;
constexpr std::uint32_t rtaIfa = 0x20;
constexpr std::uint32_t rtaBrd = 0x80;
constexpr std::size_t ifMsghdr2Size = 160;
constexpr std::size_t ifDataOffset = 32;    // ifm_data in if_msghdr2
constexpr std::size_t ifData64IBytes = 64;  // in if_data64
constexpr std::size_t ifData64OBytes = 72;
constexpr std::size_t ifaMsghdrSize = 20;
constexpr std::size_t ifmaMsghdr2Size = 20;
constexpr std::size_t ifmibNameSize = 16;
constexpr std::size_t ifmibFlags = 20;
constexpr std::size_t ifmibDataOffset = 52;  // ifmd_data in ifmibdata
constexpr std::size_t ifmibSize = 180;
// A link-layer multicast address as ether_inet_resolve_multi builds it: sockaddr_dl's 8 bytes
// and the 6-byte group address, no name, so 14 bytes, not a multiple of 4.
constexpr std::uint8_t multicastLinkLength = 14;

void put16(std::uint8_t* bytes, std::size_t offset, std::uint16_t value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

void put64(std::uint8_t* bytes, std::size_t offset, std::uint64_t value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

std::size_t roundUp4(std::size_t size) {
    return size == 0 ? 4 : (size + 3) / 4 * 4;
}

std::uint16_t indexOf(const Interfaces& network, std::size_t place) {
    const Interface& interface = network.interfaces[place];
    return interface.index != 0 ? interface.index : static_cast<std::uint16_t>(place + 1);
}

// A 64-bit byte counter as xnu copies it into the lists' records for this process: whole for an
// Apple platform binary, otherwise rounded down to a multiple of 1,024 and cut to 32 bits
// (ALIGN_BYTES in bsd/net/rtsock.c).
std::uint64_t listedBytes(std::uint64_t counter) {
    if (script().platformBinary) {
        return counter;
    }
    return static_cast<std::uint32_t>(counter & ~std::uint64_t{1023});
}

// Appends a socket address of `length` bytes (its sa_len), padded to a multiple of 4 as the
// routing messages lay their addresses out, and returns where it starts.
std::size_t appendAddress(std::vector<std::uint8_t>& message, std::uint8_t length,
                          std::uint8_t family) {
    const std::size_t at = message.size();
    message.resize(at + roundUp4(length), 0);
    message[at] = length;
    message[at + 1] = family;
    return at;
}

// The interface's own sockaddr_dl: 8 bytes of header, the name, then the 6-byte Ethernet address.
void appendInterfaceLink(std::vector<std::uint8_t>& message, const Interface& interface,
                         std::uint16_t index) {
    const auto length =
        static_cast<std::uint8_t>(std::max<std::size_t>(20, 8 + interface.name.size() + 6));
    const std::size_t at = appendAddress(message, length, afLink);
    put16(message.data(), at + 2, index);
    message[at + 4] = 6;  // IFT_ETHER
    message[at + 5] = static_cast<std::uint8_t>(interface.name.size());
    message[at + 6] = 6;
    std::memcpy(message.data() + at + 8, interface.name.data(), interface.name.size());
    const std::uint8_t ethernet[6] = {0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(index)};
    std::memcpy(message.data() + at + 8 + interface.name.size(), ethernet, sizeof ethernet);
}

// The all-hosts group's link-layer address 01:00:5e:00:00:01 on the interface.
void appendMulticastLink(std::vector<std::uint8_t>& message, std::uint16_t index) {
    const std::size_t at = appendAddress(message, multicastLinkLength, afLink);
    put16(message.data(), at + 2, index);
    message[at + 4] = 6;  // IFT_ETHER
    message[at + 6] = 6;  // sdl_alen; no name
    const std::uint8_t group[6] = {0x01, 0x00, 0x5e, 0x00, 0x00, 0x01};
    std::memcpy(message.data() + at + 8, group, sizeof group);
}

void appendInternet(std::vector<std::uint8_t>& message, std::uint8_t length, std::uint8_t a,
                    std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    const std::size_t at = appendAddress(message, length, afInet);
    const std::uint8_t address[4] = {a, b, c, d};
    std::memcpy(message.data() + at + 4, address, std::min<std::size_t>(4, length - 4));
}

// Starts a routing message: its header of `size` bytes, the length filled in by finish().
std::vector<std::uint8_t> startMessage(std::size_t size, std::uint8_t type,
                                       std::uint32_t addresses, std::uint32_t flags,
                                       std::uint16_t index) {
    std::vector<std::uint8_t> message(size, 0);
    message[2] = rtmVersion;
    message[3] = type;
    put32(message.data(), 4, addresses);
    put32(message.data(), 8, flags);
    put16(message.data(), 12, index);
    return message;
}

void finish(std::vector<std::uint8_t>& message, std::vector<std::uint8_t>& list) {
    put16(message.data(), 0, static_cast<std::uint16_t>(message.size()));
    list.insert(list.end(), message.begin(), message.end());
}

// The NET_RT_IFLIST2 list as sysctl_iflist2 lays it out: per interface an RTM_IFINFO2 message
// (if_msghdr2 and its addresses), one RTM_NEWADDR message per protocol address, and one
// RTM_NEWMADDR2 message per multicast group. The addresses of one message are kept in one record
// across the whole walk, and RTA_GATEWAY is set only by a multicast group's link-layer address:
// so the RTM_IFINFO2 of an interface listed after one with groups still carries that stale
// gateway, before its own RTA_IFP.
std::vector<std::uint8_t> interfaceList(const Interfaces& network) {
    std::vector<std::uint8_t> list;
    bool staleGateway = false;
    std::uint16_t staleIndex = 0;
    for (std::size_t place = 0; place < network.interfaces.size(); ++place) {
        const Interface& interface = network.interfaces[place];
        const std::uint16_t index = indexOf(network, place);
        std::vector<std::uint8_t> message =
            startMessage(ifMsghdr2Size, rtmIfInfo2, rtaIfp | (staleGateway ? rtaGateway : 0),
                         interface.flags, index);
        put32(message.data(), 20, 128);  // ifm_snd_maxlen
        std::uint8_t* data = message.data() + ifDataOffset;
        data[0] = 6;  // IFT_ETHER
        put32(data, 8, 1500);
        // Packets, errors and the rest, each distinct, around the byte counters.
        for (std::size_t offset = 16; offset < 112; offset += 8) {
            put64(data, offset, 90000 + offset);
        }
        const auto bytes = interface.bytes.value_or(std::pair<std::uint64_t, std::uint64_t>{});
        put64(data, ifData64IBytes, listedBytes(bytes.first));
        put64(data, ifData64OBytes, listedBytes(bytes.second));
        if (staleGateway) {
            appendMulticastLink(message, staleIndex);
        }
        appendInterfaceLink(message, interface, index);
        finish(message, list);
        if (!interface.hasInternetAddress) {
            continue;
        }
        // 192.0.2.<index>/24 with its broadcast address; the netmask's sockaddr_in is 8 bytes
        // long, as in_ifinit sets it.
        std::vector<std::uint8_t> address =
            startMessage(ifaMsghdrSize, rtmNewAddr, rtaNetmask | rtaIfa | rtaBrd, interface.flags,
                         index);
        appendInternet(address, 8, 255, 255, 255, 0);
        appendInternet(address, 16, 192, 0, 2, static_cast<std::uint8_t>(index));
        appendInternet(address, 16, 192, 0, 2, 255);
        finish(address, list);
        std::vector<std::uint8_t> group =
            startMessage(ifmaMsghdr2Size, rtmNewMaddr2, rtaGateway | rtaIfp | rtaIfa, 0, index);
        appendMulticastLink(group, index);
        appendInterfaceLink(group, interface, index);
        appendInternet(group, 16, 224, 0, 0, 1);
        finish(group, list);
        staleGateway = true;
        staleIndex = index;
    }
    return list;
}

// The interface's ifmib record (struct ifmibdata) as make_ifmibdata fills it: its name, flags
// and whole if_data64, cut to the kernel's record size.
std::vector<std::uint8_t> ifmibRecord(const Interfaces& network, const Interface& interface) {
    std::vector<std::uint8_t> record(ifmibSize, 0);
    std::memcpy(record.data(), interface.name.data(),
                std::min(interface.name.size(), ifmibNameSize - 1));
    put32(record.data(), ifmibFlags, interface.flags);
    std::uint8_t* data = record.data() + ifmibDataOffset;
    data[0] = 6;  // IFT_ETHER
    for (std::size_t offset = 16; offset < 112; offset += 8) {
        put64(data, offset, 70000 + offset);
    }
    const auto bytes = interface.bytes.value_or(std::pair<std::uint64_t, std::uint64_t>{});
    put64(data, ifData64IBytes, bytes.first);
    put64(data, ifData64OBytes, bytes.second);
    record.resize(std::min(record.size(), network.ifmibRecordSize));
    return record;
}

// What sysctl's handlers do with the caller's buffer: with no buffer, tell the size; with one
// too small, fail with ENOMEM, having copied nothing and set the length to 0; else copy.
int copyOut(const std::vector<std::uint8_t>& value, void* oldp, size_t* oldlenp) {
    if (oldp == nullptr) {
        *oldlenp = value.size();
        return 0;
    }
    if (*oldlenp < value.size()) {
        *oldlenp = 0;
        errno = ENOMEM;
        return -1;
    }
    if (!value.empty()) {  // an empty value has no data to copy from
        std::memcpy(oldp, value.data(), value.size());
    }
    *oldlenp = value.size();
    return 0;
}

// net.link.generic.ifdata.<index>.general: sysctl_ifdata and make_ifmibdata (bsd/net/if_mib.c).
int ifmib(const int* name, u_int namelen, void* oldp, size_t* oldlenp) {
    if (namelen != 6) {
        errno = EINVAL;  // the handler takes exactly an index and a kind after its node
        return -1;
    }
    if (name[2] != netlinkGeneric || name[3] != ifmibIfData) {
        errno = ENOENT;
        return -1;
    }
    const Interfaces& network = script().network;
    const Interface* found = nullptr;
    for (std::size_t place = 0; place < network.interfaces.size(); ++place) {
        if (name[4] > 0 && indexOf(network, place) == name[4]) {
            found = &network.interfaces[place];
        }
    }
    if (found == nullptr || name[5] != ifdataGeneral) {
        errno = ENOENT;  // no interface of that index, or a kind of record other than general
        return -1;
    }
    if (network.ifmibError) {
        errno = *network.ifmibError;
        return -1;
    }
    return copyOut(ifmibRecord(network, *found), oldp, oldlenp);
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
    if (namelen < 2 || name[0] != ctlNet || (name[1] != pfRoute && name[1] != pfLink)) {
        violation(
            "sysctl: the simulation answers the interface list and the ifmib records only; "
            "every other value is read with sysctlbyname");
        errno = ENOENT;
        return -1;
    }
    if (newp != nullptr || newlen != 0) {
        errno = EPERM;
        return -1;
    }
    if (name[1] == pfLink) {
        called("sysctl ifmib");
        return ifmib(name, namelen, oldp, oldlenp);
    }
    const bool interfaces = namelen == 6 && name[2] == 0 && name[3] == 0 &&
                            name[4] == netRtIfList2 && name[5] == 0;
    if (!interfaces) {
        errno = EINVAL;
        return -1;
    }
    if (script().network.fails) {
        errno = EIO;
        return -1;
    }
    const std::vector<std::uint8_t> list = interfaceList(script().network);
    const int result = copyOut(list, oldp, oldlenp);
    if (oldp == nullptr && script().network.afterSizeQuery) {
        const std::function<void()> hook = script().network.afterSizeQuery;
        hook();
    }
    if (oldp != nullptr && result == 0 && script().network.afterList) {
        const std::function<void()> hook = script().network.afterList;
        hook();
    }
    return result;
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
            // if_data's counters are 32-bit (if_data_internal_to_if_data), and rounded for a
            // program that is not Apple's as the other list's are (sysctl_iflist).
            const auto [received, sent] = *interface.bytes;
            put32(data, ifDataIBytes, static_cast<std::uint32_t>(listedBytes(received)));
            put32(data, ifDataOBytes, static_cast<std::uint32_t>(listedBytes(sent)));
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
