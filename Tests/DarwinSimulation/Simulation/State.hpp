// The simulated Mac's inner state, shared by the files that implement its platform calls: the
// Core Foundation objects with their reference counts, the IOKit objects, the host port's
// references and the memory handed out to the caller.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Simulation/SimulatedMac.hpp"

namespace orrelin::darwin_simulation::detail {

enum class Kind {
    string,
    number,
    boolean,
    array,
    dictionary,
    code,
    staticCode,
    powerSourcesInfo,
    powerSource,
};

// Type identifiers as CFGetTypeID reports them; any distinct values do.
CFTypeID typeID(Kind kind);

struct Object {
    explicit Object(Kind kind) : kind(kind) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind;
    long references = 1;
    bool immortal = false;  // constant strings and the booleans: retain and release do nothing
    std::string origin;     // the call that made it, for the leak report
    // Objects this one holds a reference to, given back when it goes.
    std::vector<Object*> held;
};

struct StringObject final : Object {
    StringObject() : Object(Kind::string) {}
    // UTF-8; a UTF-16 unit that UTF-8 cannot carry (a lone surrogate) is kept as its three-byte
    // pattern, which makes the text ill-formed UTF-8.
    std::string text;
    // Stored in 8-bit form (only ASCII characters): CFStringGetCStringPtr hands out `text`.
    bool eightBit = false;
};

struct NumberObject final : Object {
    NumberObject() : Object(Kind::number) {}
    CFNumberType type = kCFNumberSInt64Type;  // the type it was made with
    bool floating = false;
    std::int64_t integer = 0;
    double real = 0;
};

struct BooleanObject final : Object {
    BooleanObject() : Object(Kind::boolean) {}
    bool value = false;
};

struct ArrayObject final : Object {
    ArrayObject() : Object(Kind::array) {}
    std::vector<Object*> items;  // each held
};

struct DictionaryObject final : Object {
    DictionaryObject() : Object(Kind::dictionary) {}
    std::vector<std::pair<Object*, Object*>> entries;  // keys and values held

    // Takes over one reference to each of `key` and `value`.
    void add(Object* key, Object* value);
};

// A power source's handle in the snapshot's list: opaque, only good for asking the snapshot
// for its description.
struct PowerSourceObject final : Object {
    PowerSourceObject() : Object(Kind::powerSource) {}
};

// The power-source snapshot: the sources and their descriptions belong to it.
struct PowerSourcesInfoObject final : Object {
    PowerSourcesInfoObject() : Object(Kind::powerSourcesInfo) {}
    std::vector<Object*> sources;       // each held
    std::vector<Object*> descriptions;  // held, or null when the source has none
};

// Reports a broken contract to the handler the tests set.
void violation(const std::string& text);

// Counts a platform call.
void called(const char* name);

// The live object behind `reference`, or null after reporting a violation (null, unknown, or
// released for the last time). `call` names the caller in the report.
Object* live(CFTypeRef reference, const char* call);

// `reference` as a live object of `kind`, or null after reporting a violation.
template <class T>
T* liveAs(CFTypeRef reference, Kind kind, const char* call) {
    Object* object = live(reference, call);
    if (object == nullptr) {
        return nullptr;
    }
    if (object->kind != kind) {
        violation(std::string(call) + ": an object of the wrong type");
        return nullptr;
    }
    return static_cast<T*>(object);
}

// Registers an object made since the last reset.
void adopt(std::unique_ptr<Object> object);

// Registers a new object with one reference, owned by the caller.
template <class T>
T* make(std::string origin) {
    auto object = std::make_unique<T>();
    object->origin = std::move(origin);
    T* raw = object.get();
    adopt(std::move(object));
    return raw;
}

void retain(Object* object);
void release(Object* object, const char* call);

// New objects with one reference, for the values a script describes.
StringObject* makeString(const std::string& text, const std::string& origin);
Object* makeValue(const Value& value, const std::string& origin);
// The immortal constant string of `text` (CFSTR).
StringObject* constantString(const std::string& text);
Object* constantBoolean(bool value);

bool equal(const Object* a, const Object* b);

// The value under a key text, or null.
Object* find(const DictionaryObject& dictionary, const std::string& key);

// The machine, for the platform calls.
Machine& script();

// IOKit objects, host port references and memory handed to the caller, checked by
// outstanding().
struct Ledger {
    struct IOObject {
        bool connection = false;  // else a service, an iterator or a registry entry
        bool gone = false;        // released (service) or closed (connection)
    };
    // An iterator over the storage drivers: the drivers it was made with, and the next one.
    struct DriverIterator {
        std::vector<StorageDriver> drivers;
        std::size_t next = 0;
    };
    std::map<unsigned, DriverIterator> driverIterators;
    std::map<unsigned, StorageDriver> drivers;  // a driver handed out by IOIteratorNext
    std::map<unsigned, IOObject> io;
    unsigned nextIO = 0x2a03;
    int hostReferences = 0;
    std::map<std::uintptr_t, std::size_t> processorArrays;        // address -> bytes
    std::map<const void*, std::function<void()>> interfaceLists;  // head -> how to free it
};
Ledger& ledger();

}  // namespace orrelin::darwin_simulation::detail
