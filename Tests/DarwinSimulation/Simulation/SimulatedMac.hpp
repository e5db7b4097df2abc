// A Mac for the Darwin layer to run on, on Linux: the IOKit registry with its AppleSMC driver,
// the Mach host, the kernel's sysctl values, the power sources, the interface list and the code
// signature, each scripted by a test and each checking the contracts macOS sets its callers
// (ownership of every object, the exact sizes and flavours of the calls). Plain C++: tests script
// the machine here without seeing any Apple type.
//
// Every value the simulation checks or answers with (selectors, commands, offsets, flavours,
// counts, key strings) is written in the simulation itself from docs/platform/macos.md, never
// taken from the code under test, so that a wrong value in the Darwin layer fails a test.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace orrelin::darwin_simulation {

// ---- The AppleSMC service and its driver ----------------------------------------------------

struct SMCKey {
    std::uint32_t code = 0;  // four characters, first in the most significant byte
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::array<std::uint8_t, 32> bytes{};
};

struct SMCDriver {
    bool registered = true;       // the registry holds an "AppleSMC" service
    std::int32_t openStatus = 0;  // IOServiceOpen's answer; non-zero refuses the connection
    std::vector<SMCKey> keys;     // in the driver's key-at-index order
    // Keys whose every command the driver answers with this non-zero result byte.
    std::map<std::uint32_t, std::uint8_t> failingKeys;
};

// ---- The Mach host ---------------------------------------------------------------------------

struct ProcessorTicks {
    std::uint32_t user = 0, system = 0, idle = 0, nice = 0;
};

struct VMStatistics {
    std::uint32_t free = 0, active = 0, inactive = 0, wire = 0;
    std::uint32_t purgeable = 0, speculative = 0;
    std::uint32_t compressor = 0, throttled = 0, external = 0, internal = 0;
};

struct Host {
    bool processorInfoFails = false;  // host_processor_info answers KERN_FAILURE
    std::vector<ProcessorTicks> processors;
    bool vmStatisticsFails = false;  // host_statistics64 answers KERN_FAILURE
    // The longest record the kernel fills, in 4-byte words: 38 for today's record, 24 for the
    // first revision (without the compressor, external and internal page counts).
    std::uint32_t vmRecordWords = 38;
    VMStatistics vm;
    long pageSize = 4096;  // what sysconf(_SC_PAGESIZE) answers
};

// ---- sysctl ---------------------------------------------------------------------------------

// xnu's own memory pressure levels (vm_pressure_level_t, osfmk/vm/vm_pageout.h); the sysctl
// hands them out as the dispatch flags (docs/platform/macos.md#memory-pressure).
enum class VMPressure { normal, warning, urgent, critical };

struct Kernel {
    std::map<std::string, std::string> values;  // name -> the value's bytes
    std::set<std::string> failing;              // names whose every read fails (EIO)

    void setText(const std::string& name, const std::string& text);  // with its NUL
    void setSwapUsage(std::uint64_t total, std::uint64_t available, std::uint64_t used,
                      std::uint32_t pageSize, bool encrypted);
    // "kern.memorystatus_vm_pressure_level" as xnu converts its level, and
    // "kern.memorystatus_level", the percentage of memory it counts as available; both ints.
    void setMemoryStatus(VMPressure level, std::uint32_t availablePercent);
};

// ---- Power sources ---------------------------------------------------------------------------

struct Integer {
    std::int64_t value = 0;
};
struct Floating {
    double value = 0;
};
using Value = std::variant<bool, Integer, Floating, std::string>;
using Description = std::vector<std::pair<std::string, Value>>;

struct PowerSources {
    bool infoFails = false;  // IOPSCopyPowerSourcesInfo answers NULL
    bool listFails = false;  // IOPSCopyPowerSourcesList answers NULL
    // One entry per source in list order; an absent one has no description (NULL). Read anew
    // by every IOPSCopyPowerSourcesInfo, so a test can change the sources between two reads.
    std::vector<std::optional<Description>> sources;
    // Run once a snapshot has been taken, before IOPSCopyPowerSourcesInfo returns: a change of
    // the sources here happens while the caller reads the snapshot it was just given.
    std::function<void()> afterSnapshot;
};

// ---- Interfaces ------------------------------------------------------------------------------

struct Interface {
    std::string name;
    unsigned flags = 0;  // IFF_* as macOS numbers them
    // The interface's byte counters, received and sent, as the kernel keeps them (64-bit): whole
    // in its ifmib record; in the NET_RT_IFLIST2 list's if_data64 and getifaddrs' if_data as xnu
    // hands them to the process (see Machine::platformBinary). Absent: getifaddrs' link-layer
    // entry carries no if_data (the list's if_data64 and the ifmib record hold 0).
    std::optional<std::pair<std::uint64_t, std::uint64_t>> bytes;
    // An IPv4 address: getifaddrs lists an AF_INET entry after the link-layer one; the
    // NET_RT_IFLIST2 list an RTM_NEWADDR message after the interface's own, then an RTM_NEWMADDR2
    // message for the all-hosts group 224.0.0.1 that an interface with an IPv4 address joins.
    bool hasInternetAddress = true;
    // The interface's index (if_index); 0: its place in the list, counted from 1. Indexes stay
    // with their interfaces, so a test that removes one names the others' indexes.
    std::uint16_t index = 0;
};

struct Interfaces {
    bool fails = false;  // getifaddrs answers -1, and so does the sysctl of the list
    std::vector<Interface> interfaces;
    // Run after sysctl has told a caller the list's size and before it hands the list out: an
    // interface that comes up here makes the list longer than the size told.
    std::function<void()> afterSizeQuery;
    // Run after sysctl has handed the list out: an interface removed here is gone by the time
    // the caller asks for its ifmib record.
    std::function<void()> afterList;
    // Every ifmib record read fails with this errno (EPERM: a sandbox that denies it).
    std::optional<int> ifmibError;
    // The size of the kernel's ifmibdata, 180 on macOS 14; a smaller one is an older layout.
    std::size_t ifmibRecordSize = 180;
};

// ---- Load averages ---------------------------------------------------------------------------

struct LoadAverages {
    int available = 3;  // how many averages getloadavg fills; -1: it fails
    std::array<double, 3> averages{0, 0, 0};
};

// ---- Block storage drivers -------------------------------------------------------------------

// One IOBlockStorageDriver in the registry, with the whole-disk media below it.
struct StorageDriver {
    std::string bsdName;  // the "BSD Name" of the media below; empty: no media below the driver
    // The driver's "Statistics" dictionary ("Bytes (Read)", "Bytes (Write)", ...); absent: the
    // driver has no such property.
    std::optional<Description> statistics;
};

struct Storage {
    bool matchingFails = false;  // IOServiceGetMatchingServices answers kIOReturnError
    // IOServiceGetMatchingServices succeeds with IO_OBJECT_NULL for an iterator, which
    // IOKitLib.h allows; IOIteratorNext(IO_OBJECT_NULL) answers IO_OBJECT_NULL.
    bool nullIterator = false;
    std::vector<StorageDriver> drivers;  // in registry order; read anew by every lookup
};

// ---- Code signature --------------------------------------------------------------------------

struct Signature {
    bool copySelfFails = false;  // SecCodeCopySelf answers an error
    bool signedCode = true;      // false: the signing information has no entitlements
    // The value under "com.apple.security.application-groups"; absent: no such entitlement.
    std::optional<std::vector<Value>> groups;
    bool groupsAsText = false;  // the entitlement is one text (groups[0]), not an array
};

// ---- Strings ---------------------------------------------------------------------------------

// How Core Foundation stores the strings the simulated calls hand out (descriptions' values,
// the entitlements), which decides whether CFStringGetCStringPtr can give their bytes directly
// (docs/platform/macos.md#cf-strings).
enum class StringStorage {
    // As Core Foundation stores a string it makes from bytes: a text of ASCII characters alone
    // in 8-bit form, whose bytes are handed out directly for ASCII and UTF-8; any other text in
    // UTF-16, for which CFStringGetCStringPtr answers NULL.
    compact,
    // Every string in UTF-16, as one made from UTF-16 characters: CFStringGetCStringPtr answers
    // NULL for each, and the caller has to convert.
    utf16,
};

// ---- What Foundation would tell (the simulation stands in for it; see FoundationStandIns.cpp) --

struct Foundation {
    std::uint64_t physicalMemory = 16ull << 30;
    std::int64_t processorCount = 8;
    std::string operatingSystemVersion = "Version 14.5 (Build 23F79)";
};

// ---- dyld ------------------------------------------------------------------------------------

struct Dyld {
    // What _NSGetExecutablePath answers: the path the executable was started by, as dyld keeps
    // it, which may pass through a symbolic link and hold "." or ".."
    // (docs/platform/macos.md#executable-path).
    std::string executablePath = "/Applications/Orrelin.app/Contents/MacOS/orrelin";
};

// ---- The machine ----------------------------------------------------------------------------

struct Machine {
    // Whether this process is an Apple platform binary (csproc_get_platform_binary). Ours never
    // are; for the others xnu rounds the list's byte counters down to a multiple of 1,024 and
    // cuts them to 32 bits (docs/platform/macos.md#interface-counters).
    bool platformBinary = false;
    SMCDriver smc;
    Host host;
    Kernel kernel;
    PowerSources power;
    Interfaces network;
    LoadAverages load;
    Storage storage;
    Signature signature;
    Foundation foundation;
    Dyld dyld;
    StringStorage strings = StringStorage::compact;
};

// The simulated Mac of this process. Tests script `machine()` before the layer reads it; the
// layer's calls read the script as it is at the time of the call.
Machine& machine();

// Forgets every object and allocation of the last test and resets the machine to an empty
// script. Objects that live for the whole process (constant strings, the two booleans) stay.
void reset();

// Called with a description of every broken contract (an over-release, a use of a released
// object, a wrong size, a wrong selector...) at the moment it happens. By default the message
// goes to standard error and the process aborts; tests make it a test failure.
void setViolationHandler(std::function<void(const std::string&)> handler);

// Everything handed out since the last reset() that has not been given back: Core Foundation
// objects with references left, IOKit objects not released or closed, host port references,
// processor arrays not deallocated, interface lists not freed. Empty when nothing leaked.
[[nodiscard]] std::vector<std::string> outstanding();

// How often each platform call was made since the last reset(), by the call's name.
[[nodiscard]] std::map<std::string, int> callCounts();

}  // namespace orrelin::darwin_simulation
