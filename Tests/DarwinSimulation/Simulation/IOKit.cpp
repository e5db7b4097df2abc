// The simulated IOKit: a registry holding at most one "AppleSMC" service, whose user client
// answers the SMC's parameter blocks from the scripted keys, and the power-source calls.
#include <IOKit/IOKitLib.h>
#include <IOKit/ps/IOPowerSources.h>
#include <mach/mach.h>

#include <cstring>

#include "Simulation/State.hpp"

using namespace orrelin::darwin_simulation;
using namespace orrelin::darwin_simulation::detail;

namespace {

// The IOKit values of docs/platform/macos.md#iokit and #smc-user-client, written here rather than
// taken from the declarations.
constexpr kern_return_t success = 0;
// The error codes have their top bit set, so as a signed 32-bit kern_return_t they are negative.
// The cast makes that conversion explicit.
constexpr kern_return_t badArgument = static_cast<kern_return_t>(0xE00002C2);
constexpr kern_return_t notOpen = static_cast<kern_return_t>(0xE00002CD);
constexpr kern_return_t ioError = static_cast<kern_return_t>(0xE00002BC);
// The registry search's options (docs/platform/macos.md#block-storage).
constexpr IOOptionBits iterateRecursively = 0x1;
constexpr IOOptionBits iterateParents = 0x2;

// The SMC user client: structure method 2 with an 80-byte block each way.
constexpr std::uint32_t smcStructMethod = 2;
// The offsets below must fill this size exactly: the last field starts at 48 and is 32 bytes long,
// which ends at 80.
constexpr std::size_t blockSize = 80;
// The block's fields, by offset.
constexpr std::size_t keyOffset = 0;
constexpr std::size_t driverInfoOffset = 4;  // 24 bytes
constexpr std::size_t dataSizeOffset = 28;
constexpr std::size_t dataTypeOffset = 32;
// Byte 41, the status byte, follows the result, and byte 43 after the command is padding that
// brings data32 to a multiple of 4. Neither has a constant; checkZeroFields covers both.
constexpr std::size_t resultOffset = 40;
constexpr std::size_t commandOffset = 42;
constexpr std::size_t data32Offset = 44;
constexpr std::size_t dataOffset = 48;  // 32 bytes
// The commands.
constexpr std::uint8_t readKey = 5;
constexpr std::uint8_t keyAtIndex = 8;
constexpr std::uint8_t keyInfo = 9;
// The driver's result for a key it does not have (or an index past the last key), and for a
// read asking for more bytes than the key holds.
constexpr std::uint8_t keyNotFound = 0x84;
constexpr std::uint8_t tooLarge = 0x89;
constexpr std::uint32_t keyCountCode = 0x234B4559;  // "#KEY"
constexpr std::uint32_t ui32Type = 0x75693332;      // "ui32"

// Reads four bytes in the host's byte order. The copy avoids casting a byte pointer that may not
// be aligned for a 32-bit read. The offset must be at most 76 to stay inside the block.
std::uint32_t word(const std::uint8_t* block, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

void setWord(std::uint8_t* block, std::size_t offset, std::uint32_t value) {
    std::memcpy(block + offset, &value, sizeof value);
}

// Finds a handle that is still usable. One that was never handed out and one already released or
// closed both give nullptr, so callers report either in the same way.
Ledger::IOObject* ioObject(unsigned handle) {
    auto& io = ledger().io;
    const auto found = io.find(handle);
    return found == io.end() || found->second.gone ? nullptr : &found->second;
}

// Searches the scripted keys in order, so with a duplicate code the first one answers. The key
// count is found here only if the script lists it as a key; otherwise answer() works it out.
const SMCKey* smcKey(std::uint32_t code) {
    for (const SMCKey& key : script().smc.keys) {
        if (key.code == code) {
            return &key;
        }
    }
    return nullptr;
}

// A request's fields that the protocol keeps zero must be zero.
void checkZeroFields(const std::uint8_t* request, std::uint8_t command) {
    // Stops at the first byte that is not zero, so a field filled with garbage is reported once
    // and not once per byte. The request is still answered afterwards.
    auto zero = [&](std::size_t offset, std::size_t length, const char* field) {
        for (std::size_t i = 0; i < length; ++i) {
            if (request[offset + i] != 0) {
                violation(std::string("IOConnectCallStructMethod: the request's ") + field +
                          " is not zero");
                return;
            }
        }
    };
    zero(driverInfoOffset, 24, "driver_info");
    zero(dataTypeOffset, 4, "data_type");
    zero(36, 4, "data_attributes and padding");
    zero(resultOffset, 2, "result and status bytes");
    zero(43, 1, "padding");
    zero(dataOffset, 32, "data bytes");
    // Only a read says how many bytes it wants; for the other commands the size field must be
    // empty.
    if (command != readKey) {
        zero(dataSizeOffset, 4, "data_size");
    }
    // A request at an index names its key by position in data32, so there the key code must be
    // zero. The other commands name it by code, so there data32 must be zero.
    if (command != keyAtIndex) {
        zero(data32Offset, 4, "data32");
    } else {
        zero(keyOffset, 4, "key_code");
    }
}

// The driver's answer to one request.
void answer(const std::uint8_t* request, std::uint8_t* reply) {
    // The caller passes a reply that is all zeros. A result byte left alone therefore means
    // success, and each failure below only has to set that byte.
    const std::uint8_t command = request[commandOffset];
    checkZeroFields(request, command);
    const std::uint32_t code = word(request, keyOffset);
    const SMCDriver& driver = script().smc;
    // Scripted failures come before the lookup, so a key can be listed and still fail to be read
    // or described. Lookup by index is left out: it carries no key code, and a failing key still
    // shows up when the keys are enumerated.
    if (command == readKey || command == keyInfo) {
        if (const auto failing = driver.failingKeys.find(code);
            failing != driver.failingKeys.end()) {
            reply[resultOffset] = failing->second;
            return;
        }
    }
    const SMCKey* key = smcKey(code);
    switch (command) {
        case keyInfo:
            if (key != nullptr) {
                setWord(reply, dataSizeOffset, key->size);
                setWord(reply, dataTypeOffset, key->type);
            } else if (code == keyCountCode) {
                // The count is described as a 4-byte ui32 although it is not among the scripted
                // keys. A scripted key with the same code is found first and takes precedence.
                setWord(reply, dataSizeOffset, 4);
                setWord(reply, dataTypeOffset, ui32Type);
            } else {
                reply[resultOffset] = keyNotFound;
            }
            return;
        case readKey: {
            const std::uint32_t wanted = word(request, dataSizeOffset);
            if (key != nullptr) {
                // Asking for fewer bytes than the key holds is allowed and gives the first ones.
                // The limit of 32 is the size of the data field: a longer copy starting at 48
                // would run past the end of the 80-byte reply.
                if (wanted > key->size || wanted > 32) {
                    reply[resultOffset] = tooLarge;
                    return;
                }
                std::memcpy(reply + dataOffset, key->bytes.data(), wanted);
                setWord(reply, keyOffset, code);
            } else if (code == keyCountCode) {
                const auto count = static_cast<std::uint32_t>(driver.keys.size());
                // The count goes out with its highest byte first, whatever the host's order. With
                // 300 keys the bytes are 0, 0, 1 and 44.
                const std::uint8_t bigEndian[4] = {
                    static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
                    static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
                if (wanted > 4) {
                    reply[resultOffset] = tooLarge;
                    return;
                }
                // A short read gets the leading bytes, which are the high ones: two bytes of a
                // count of 300 are both zero.
                std::memcpy(reply + dataOffset, bigEndian, wanted);
            } else {
                reply[resultOffset] = keyNotFound;
            }
            return;
        }
        case keyAtIndex: {
            const std::uint32_t index = word(request, data32Offset);
            // Indexes start at 0 and follow the script's order. With three keys, 0 to 2 give codes
            // and 3 gives keyNotFound. The count key reports the same total, so counting up to it
            // visits each scripted key once.
            if (index < driver.keys.size()) {
                setWord(reply, keyOffset, driver.keys[index].code);
            } else {
                reply[resultOffset] = keyNotFound;
            }
            return;
        }
        default:
            violation("IOConnectCallStructMethod: SMC command " + std::to_string(command) +
                      " is none of read (5), key at index (8) and key info (9)");
            reply[resultOffset] = keyNotFound;
    }
}

}  // namespace

extern "C" {

// The main port is MACH_PORT_NULL.
const mach_port_t kIOMainPortDefault = 0;

// Builds a dictionary with a single entry, the class name that the two lookups below compare. The
// caller holds one reference, which a lookup then takes over, so it must not be released again
// after that.
CFMutableDictionaryRef IOServiceMatching(const char* name) {
    called("IOServiceMatching");
    if (name == nullptr) {
        violation("IOServiceMatching: no name");
        return nullptr;
    }
    auto* matching = make<DictionaryObject>("IOServiceMatching");
    matching->add(constantString("IOProviderClass"), makeString(name, "IOServiceMatching"));
    return reinterpret_cast<CFMutableDictionaryRef>(matching);
}

io_service_t IOServiceGetMatchingService(mach_port_t mainPort, CFDictionaryRef matching) {
    called("IOServiceGetMatchingService");
    // A wrong port is recorded but does not end the call, so the matching dictionary is still
    // consumed below.
    if (mainPort != 0) {
        violation("IOServiceGetMatchingService: not the main port");
    }
    auto* dictionary =
        liveAs<DictionaryObject>(matching, Kind::dictionary, "IOServiceGetMatchingService");
    if (dictionary == nullptr) {
        return 0;
    }
    const Object* name = find(*dictionary, "IOProviderClass");
    // The name lies inside the dictionary, so it must be compared before the release, which may
    // destroy both.
    const bool smc = name != nullptr && name->kind == Kind::string &&
                     static_cast<const StringObject*>(name)->text == "AppleSMC";
    // The lookup consumes one reference to the matching dictionary, whatever it finds.
    release(dictionary, "IOServiceGetMatchingService");
    // Finding nothing is an ordinary answer and no violation: callers must be ready for a machine
    // without this service.
    if (!smc || !script().smc.registered) {
        return 0;
    }
    const unsigned handle = ledger().nextIO++;
    ledger().io[handle] = Ledger::IOObject{};
    return handle;
}

// Turns a service handle into a connection with a handle of its own. The two end separately: the
// service with IOObjectRelease, the connection with IOServiceClose, in either order.
kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask, uint32_t type,
                            io_connect_t* connect) {
    called("IOServiceOpen");
    const Ledger::IOObject* object = ioObject(service);
    if (object == nullptr || object->connection) {
        violation("IOServiceOpen: not a live service");
        return badArgument;
    }
    if (owningTask != mach_task_self_) {
        violation("IOServiceOpen: the owning task is not this task");
        return badArgument;
    }
    if (type != 0) {
        violation("IOServiceOpen: the SMC's user client is of type 0, not " + std::to_string(type));
        return badArgument;
    }
    if (connect == nullptr) {
        violation("IOServiceOpen: nowhere to put the connection");
        return badArgument;
    }
    // The scripted status comes after the argument checks, so a wrong call is reported even when
    // opening is set to fail. On failure no handle is made and *connect is left as it was.
    if (script().smc.openStatus != success) {
        return script().smc.openStatus;
    }
    const unsigned handle = ledger().nextIO++;
    ledger().io[handle] = Ledger::IOObject{true, false};
    *connect = handle;
    return success;
}

// Checks the connection, the selector and both sizes, then lets answer() fill the reply. The
// return value tells only whether the exchange took place; whether the key could be read is in the
// reply's result byte.
kern_return_t IOConnectCallStructMethod(mach_port_t connection, uint32_t selector,
                                        const void* inputStruct, size_t inputStructCnt,
                                        void* outputStruct, size_t* outputStructCnt) {
    called("IOConnectCallStructMethod");
    const Ledger::IOObject* object = ioObject(connection);
    if (object == nullptr || !object->connection) {
        violation("IOConnectCallStructMethod: not an open connection");
        return notOpen;
    }
    if (selector != smcStructMethod) {
        violation("IOConnectCallStructMethod: the SMC answers structure method 2, not " +
                  std::to_string(selector));
        return badArgument;
    }
    if (inputStruct == nullptr || inputStructCnt != blockSize) {
        violation("IOConnectCallStructMethod: the request is " + std::to_string(inputStructCnt) +
                  " bytes, not 80");
        return badArgument;
    }
    // The count works both ways: it gives the buffer's size on entry and the bytes written on
    // return. It must be exactly 80, so a larger buffer is refused too.
    if (outputStruct == nullptr || outputStructCnt == nullptr || *outputStructCnt != blockSize) {
        violation("IOConnectCallStructMethod: the reply buffer is not 80 bytes");
        return badArgument;
    }
    // Working on local copies lets a caller pass the same buffer for request and reply, since the
    // request is read in full before any output is written.
    std::uint8_t request[blockSize];
    std::memcpy(request, inputStruct, blockSize);
    std::uint8_t reply[blockSize] = {};
    answer(request, reply);
    std::memcpy(outputStruct, reply, blockSize);
    *outputStructCnt = blockSize;
    return success;
}

kern_return_t IOServiceClose(io_connect_t connect) {
    called("IOServiceClose");
    Ledger::IOObject* object = ioObject(connect);
    if (object == nullptr || !object->connection) {
        violation("IOServiceClose: not an open connection");
        return notOpen;
    }
    // The entry is marked and not erased. A second close, or a call on the closed connection, then
    // fails the lookup and is reported.
    object->gone = true;
    return success;
}

// Serves services, iterators and storage drivers alike, since each has an entry in the same table.
// A handle stands for one reference, so a single release ends it.
kern_return_t IOObjectRelease(io_object_t object) {
    called("IOObjectRelease");
    Ledger::IOObject* found = ioObject(object);
    if (found == nullptr) {
        violation("IOObjectRelease: not a live object (released twice?)");
        return badArgument;
    }
    if (found->connection) {
        violation("IOObjectRelease: a connection is closed with IOServiceClose, not released");
        return badArgument;
    }
    found->gone = true;
    return success;
}

// ---- Block storage drivers ---------------------------------------------------------------------

kern_return_t IOServiceGetMatchingServices(mach_port_t mainPort, CFDictionaryRef matching,
                                           io_iterator_t* existing) {
    called("IOServiceGetMatchingServices");
    if (mainPort != 0) {
        violation("IOServiceGetMatchingServices: not the main port");
    }
    auto* dictionary =
        liveAs<DictionaryObject>(matching, Kind::dictionary, "IOServiceGetMatchingServices");
    // With no live dictionary there is nothing to release, so this return comes before the
    // reference is consumed.
    if (dictionary == nullptr) {
        return badArgument;
    }
    const Object* name = find(*dictionary, "IOProviderClass");
    // Another class name is no error: the caller gets success and an iterator with nothing in it.
    const bool drivers = name != nullptr && name->kind == Kind::string &&
                         static_cast<const StringObject*>(name)->text == "IOBlockStorageDriver";
    // The lookup consumes one reference to the matching dictionary, whatever it finds.
    release(dictionary, "IOServiceGetMatchingServices");
    // This check comes after the release, so the caller loses its dictionary reference even when
    // the call fails here.
    if (existing == nullptr) {
        violation("IOServiceGetMatchingServices: nowhere to put the iterator");
        return badArgument;
    }
    if (script().storage.matchingFails) {
        return ioError;
    }
    if (script().storage.nullIterator) {
        // Success with no iterator at all, which IOKitLib.h allows.
        *existing = 0;
        return success;
    }
    const unsigned handle = ledger().nextIO++;
    // The iterator is recorded twice under one handle: here for its lifetime, and below for its
    // drivers and its position.
    ledger().io[handle] = Ledger::IOObject{};
    // An iterator over what matched at this moment; a driver that goes later is still listed.
    ledger().driverIterators[handle] =
        Ledger::DriverIterator{drivers ? script().storage.drivers : std::vector<StorageDriver>{}};
    *existing = handle;
    return success;
}

io_object_t IOIteratorNext(io_iterator_t iterator) {
    called("IOIteratorNext");
    if (iterator == 0) {
        return 0;  // IOKitLib.h: the null iterator has no next object
    }
    // Releasing an iterator leaves its list in driverIterators, so being found there does not
    // prove that it is live. The ioObject check does.
    auto found = ledger().driverIterators.find(iterator);
    if (ioObject(iterator) == nullptr || found == ledger().driverIterators.end()) {
        violation("IOIteratorNext: not a live iterator");
        return 0;
    }
    Ledger::DriverIterator& state = found->second;
    // The position stays at the end, so further calls keep returning 0. With two drivers, the
    // calls give the first, the second, then 0. The iterator itself must still be released.
    if (state.next >= state.drivers.size()) {
        return 0;
    }
    // Each object handed out is one reference the caller releases.
    const unsigned handle = ledger().nextIO++;
    ledger().io[handle] = Ledger::IOObject{};
    // The driver's data is copied under the new handle, so that handle stays usable after the
    // iterator is released.
    ledger().drivers[handle] = state.drivers[state.next++];
    return handle;
}

namespace {

// Services and iterators have live handles too, but no entry among the drivers, so passing one
// here is reported like a released handle. The call's name goes at the front of the message.
const StorageDriver* liveDriver(io_registry_entry_t entry, const char* call) {
    const auto found = ledger().drivers.find(entry);
    if (ioObject(entry) == nullptr || found == ledger().drivers.end()) {
        violation(std::string(call) + ": not a live registry entry");
        return nullptr;
    }
    return &found->second;
}

}  // namespace

CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key,
                                          CFAllocatorRef allocator, IOOptionBits options) {
    called("IORegistryEntryCreateCFProperty");
    const StorageDriver* driver = liveDriver(entry, "IORegistryEntryCreateCFProperty");
    auto* name = liveAs<StringObject>(key, Kind::string, "IORegistryEntryCreateCFProperty");
    // Both arguments are checked before this return, so one call can record a violation for each.
    if (driver == nullptr || name == nullptr) {
        return nullptr;
    }
    if (allocator != nullptr || options != 0) {
        violation(
            "IORegistryEntryCreateCFProperty: the allocator is the default and the options 0");
    }
    // A key other than Statistics, or a driver scripted without any, gives null with no violation:
    // callers must expect the property to be missing.
    if (name->text != "Statistics" || !driver->statistics) {
        return nullptr;
    }
    // A new dictionary the caller owns (the Create rule).
    auto* statistics = make<DictionaryObject>("IORegistryEntryCreateCFProperty");
    for (const auto& [counter, value] : *driver->statistics) {
        statistics->add(makeString(counter, "a statistics key"),
                        makeValue(value, "a statistics value"));
    }
    return statistics;
}

CFTypeRef IORegistryEntrySearchCFProperty(io_registry_entry_t entry, const io_name_t plane,
                                          CFStringRef key, CFAllocatorRef allocator,
                                          IOOptionBits options) {
    called("IORegistryEntrySearchCFProperty");
    const StorageDriver* driver = liveDriver(entry, "IORegistryEntrySearchCFProperty");
    auto* name = liveAs<StringObject>(key, Kind::string, "IORegistryEntrySearchCFProperty");
    if (driver == nullptr || name == nullptr) {
        return nullptr;
    }
    // A wrong plane ends the search, while a wrong allocator below is only recorded and the search
    // goes on.
    if (plane == nullptr || std::string(plane) != "IOService") {
        violation(
            "IORegistryEntrySearchCFProperty: the media hangs below its driver in the "
            "IOService plane");
        return nullptr;
    }
    if (allocator != nullptr) {
        violation("IORegistryEntrySearchCFProperty: the allocator is the default");
    }
    // The driver itself has no BSD name: only a search of its children finds the media's.
    if (name->text != "BSD Name" || (options & iterateRecursively) == 0 ||
        (options & iterateParents) != 0 || driver->bsdName.empty()) {
        // Option 1 alone gets past this test. Option 0 never leaves the driver, and 3 also asks
        // for the parents, so both give null, as does a driver scripted without a name.
        return nullptr;
    }
    return makeString(driver->bsdName, "IORegistryEntrySearchCFProperty");
}

// ---- Power sources ----------------------------------------------------------------------------

CFTypeRef IOPSCopyPowerSourcesInfo(void) {
    called("IOPSCopyPowerSourcesInfo");
    const PowerSources& power = script().power;
    if (power.infoFails) {
        return nullptr;
    }
    // The snapshot keeps two parallel lists, so descriptions[i] describes sources[i]. The list
    // held names what the snapshot owns.
    auto* info = make<PowerSourcesInfoObject>("IOPSCopyPowerSourcesInfo");
    for (const auto& source : power.sources) {
        // The source handles and descriptions belong to the snapshot.
        Object* handle = make<PowerSourceObject>("IOPSCopyPowerSourcesInfo (a source)");
        info->sources.push_back(handle);
        info->held.push_back(handle);
        DictionaryObject* description = nullptr;
        if (source) {
            description = make<DictionaryObject>("IOPSCopyPowerSourcesInfo (a description)");
            for (const auto& [key, value] : *source) {
                description->add(makeString(key, "a description's key"),
                                 makeValue(value, "a description's value"));
            }
            info->held.push_back(description);
        }
        // A source without a description still takes a place here, as null, or the later ones
        // would be matched with the wrong source. For three sources with the middle one
        // undescribed, descriptions has three entries and held has five.
        info->descriptions.push_back(description);
    }
    if (power.afterSnapshot) {
        // A copy: the hook may replace itself along with the rest of the sources.
        const std::function<void()> hook = power.afterSnapshot;
        // The snapshot is complete by now, so whatever the hook changes in the script shows only
        // in a later snapshot.
        hook();
    }
    return info;
}

CFArrayRef IOPSCopyPowerSourcesList(CFTypeRef blob) {
    called("IOPSCopyPowerSourcesList");
    auto* info =
        liveAs<PowerSourcesInfoObject>(blob, Kind::powerSourcesInfo, "IOPSCopyPowerSourcesList");
    // The snapshot is checked before the scripted failure applies, so a dead one is reported even
    // when the list is set to fail.
    if (info == nullptr || script().power.listFails) {
        return nullptr;
    }
    auto* list = make<ArrayObject>("IOPSCopyPowerSourcesList");
    for (Object* source : info->sources) {
        // The list takes its own reference to each source, because the snapshot's belongs to the
        // snapshot. The list itself is the caller's to release.
        retain(source);
        list->items.push_back(source);
        list->held.push_back(source);
    }
    return reinterpret_cast<CFArrayRef>(list);
}

CFDictionaryRef IOPSGetPowerSourceDescription(CFTypeRef blob, CFTypeRef ps) {
    called("IOPSGetPowerSourceDescription");
    auto* info = liveAs<PowerSourcesInfoObject>(blob, Kind::powerSourcesInfo,
                                                "IOPSGetPowerSourceDescription");
    const Object* source = live(ps, "IOPSGetPowerSourceDescription (source)");
    if (info == nullptr || source == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < info->sources.size(); ++i) {
        // Sources are compared by address, so a handle from another snapshot does not match, even
        // if it stands for the same scripted source.
        if (info->sources[i] == source) {
            // The Get rule: the description belongs to the snapshot.
            return reinterpret_cast<CFDictionaryRef>(info->descriptions[i]);
        }
    }
    // Reached only when no handle matched. A source of this snapshot that has no description
    // returns null from the loop, without a violation.
    violation("IOPSGetPowerSourceDescription: not a source of this snapshot");
    return nullptr;
}

}  // extern "C"
