// The simulated Core Foundation: strings, numbers, booleans, arrays and dictionaries with
// reference counts, as the Darwin layer uses them. An object is kept until the next reset even
// after its last release, so that a later use or release of it is caught instead of reading
// freed memory.
#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "Simulation/State.hpp"

namespace orrelin::darwin_simulation {
namespace detail {
namespace {

// Everything the simulation remembers, in one place. Adopted objects, call counts, the machine
// script and the ledger last until reset(); the handler, the string constants and the two booleans
// survive it, so references to constants stay good from one test to the next.
struct Registry {
    Machine machine;
    std::function<void(const std::string&)> handler;
    // Owns the memory of objects even when their count is zero, which is what lets live() still
    // read the count and origin of a released object.
    std::vector<std::unique_ptr<Object>> objects;    // made since the last reset
    // Keyed by address, which is also the Core Foundation reference the caller holds. A pointer is
    // looked up here before it is followed, so a stray one is reported and not dereferenced.
    std::unordered_map<const void*, Object*> known;  // those and the immortal ones
    // Keyed by text, so that equal literals share one object and one address.
    std::map<std::string, std::unique_ptr<StringObject>> constants;
    std::unique_ptr<BooleanObject> booleans[2];
    std::map<std::string, int> calls;
    Ledger ledger;
};

// A function-local static is built on first use. The kCFBoolean constants below are initialized
// through it before main, so it must not depend on the initialization order of globals.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

CFTypeID typeID(Kind kind) {
    // Numbers of our own; the layer only compares them with the GetTypeID functions' answers.
    return 0x100 + static_cast<CFTypeID>(kind);
}

// Returns when a handler is set, as with the fixture's, which only records a failure. Callers
// therefore have to go on to a harmless result of their own after reporting. With no handler the
// process aborts, so a broken contract cannot pass unnoticed.
void violation(const std::string& text) {
    Registry& r = registry();
    if (r.handler) {
        r.handler(text);
        return;
    }
    std::fprintf(stderr, "simulated Mac: %s\n", text.c_str());
    std::abort();
}

void called(const char* name) {
    ++registry().calls[name];
}

Machine& script() {
    return registry().machine;
}

Ledger& ledger() {
    return registry().ledger;
}

// Takes ownership and makes the address known to live(). The map entry is written first because
// the move leaves `object` empty.
void adopt(std::unique_ptr<Object> object) {
    Registry& r = registry();
    r.known[object.get()] = object.get();
    r.objects.push_back(std::move(object));
}

// The check behind the calls that take a reference: NULL, then an address that is not registered,
// then an object whose count has run out. Each is reported under the name in `call` and answered
// with nullptr, which the caller must test for. Immortal objects skip the count check, since
// retain() and release() leave their counts alone.
Object* live(CFTypeRef reference, const char* call) {
    if (reference == nullptr) {
        violation(std::string(call) + ": NULL, which ends the process on macOS");
        return nullptr;
    }
    Registry& r = registry();
    const auto found = r.known.find(reference);
    if (found == r.known.end()) {
        violation(std::string(call) + ": not a live Core Foundation object");
        return nullptr;
    }
    Object* object = found->second;
    if (!object->immortal && object->references <= 0) {
        violation(std::string(call) +
                  ": an object already released for the last time, an over-release or a use after "
                  "release (made by " +
                  object->origin + ")");
        return nullptr;
    }
    return object;
}

void retain(Object* object) {
    if (!object->immortal) {
        ++object->references;
    }
}

// Gives back one reference. At zero the object stays in the registry, but the references it holds
// on its contents are given back, and so on down nested containers. An element that something else
// still retains survives its container.
void release(Object* object, const char* call) {
    if (object->immortal) {
        return;
    }
    // CFRelease has already passed live() when it gets here, so this catches the recursive case: a
    // container whose element was released too often by someone else.
    if (object->references <= 0) {
        violation(std::string(call) + ": over-release of an object made by " + object->origin);
        return;
    }
    if (--object->references == 0) {
        for (Object* held : object->held) {
            if (held != nullptr) {
                release(held, "the release of a container");
            }
        }
    }
}

// Takes no reference of its own. release() gives one back for each entry in `held`, so the caller
// passes its reference on key and value to the dictionary and must not release them afterwards. A
// key added twice keeps both entries, and lookups find the first.
void DictionaryObject::add(Object* key, Object* value) {
    entries.emplace_back(key, value);
    held.push_back(key);
    held.push_back(value);
}

namespace {

bool isASCII(const std::string& text) {
    for (const unsigned char byte : text) {
        if (byte >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The storage form is settled here, at creation: changing the machine's `strings` setting later
// does not affect strings already made. Without the compact setting even ASCII text gets no 8-bit
// form, so CFStringGetCStringPtr answers nullptr and callers have to take the copying path.
StringObject* makeString(const std::string& text, const std::string& origin) {
    StringObject* string = make<StringObject>(origin);
    string->text = text;
    string->eightBit = isASCII(text) && registry().machine.strings == StringStorage::compact;
    return string;
}

// Makes the constant on first request and returns the same object from then on. It goes into
// `known` but not into `objects`, so reset() does not free it and outstanding() does not count it
// as a leak. The machine's string storage setting has no say here.
StringObject* constantString(const std::string& text) {
    Registry& r = registry();
    auto& slot = r.constants[text];
    if (!slot) {
        slot = std::make_unique<StringObject>();
        slot->text = text;
        // The compiler makes a constant of ASCII characters an 8-bit string, any other a UTF-16
        // one.
        slot->eightBit = isASCII(text);
        slot->immortal = true;
        slot->origin = "CFSTR";
        r.known[slot.get()] = slot.get();
    }
    return slot.get();
}

// One shared object per truth value, kept apart from `objects` for the same reason as the string
// constants. Repeated calls give the same address, so comparing booleans by pointer works.
Object* constantBoolean(bool value) {
    Registry& r = registry();
    auto& slot = r.booleans[value ? 1 : 0];
    if (!slot) {
        slot = std::make_unique<BooleanObject>();
        slot->value = value;
        slot->immortal = true;
        slot->origin = "kCFBoolean";
        r.known[slot.get()] = slot.get();
    }
    return slot.get();
}

// Turns a scripted value into an object. A bool becomes the shared constant and `origin` goes
// unused; the other kinds make a new object. For integers, 2147483647 is typed as an int and
// 2147483648 as a 64-bit number, while the value itself is held in the same field either way.
Object* makeValue(const Value& value, const std::string& origin) {
    if (const bool* truth = std::get_if<bool>(&value)) {
        return constantBoolean(*truth);
    }
    if (const auto* integer = std::get_if<Integer>(&value)) {
        NumberObject* number = make<NumberObject>(origin);
        // The power-source values are ints; a value beyond them is kept as a 64-bit number.
        const bool fitsInt = integer->value >= std::numeric_limits<std::int32_t>::min() &&
                             integer->value <= std::numeric_limits<std::int32_t>::max();
        number->type = fitsInt ? kCFNumberIntType : kCFNumberSInt64Type;
        number->integer = integer->value;
        return number;
    }
    if (const auto* floating = std::get_if<Floating>(&value)) {
        NumberObject* number = make<NumberObject>(origin);
        number->type = kCFNumberDoubleType;
        number->floating = true;
        number->real = floating->value;
        return number;
    }
    return makeString(std::get<std::string>(value), origin);
}

// Identity comes first, so an object equals itself whatever it holds, even a NaN. Arrays and
// dictionaries have no comparison by content: two separate ones are unequal even with the same
// items.
bool equal(const Object* a, const Object* b) {
    if (a == b) {
        return true;
    }
    if (a->kind != b->kind) {
        return false;
    }
    switch (a->kind) {
        case Kind::string:
            return static_cast<const StringObject*>(a)->text ==
                   static_cast<const StringObject*>(b)->text;
        case Kind::number: {
            const auto* x = static_cast<const NumberObject*>(a);
            const auto* y = static_cast<const NumberObject*>(b);
            const double left = x->floating ? x->real : static_cast<double>(x->integer);
            const double right = y->floating ? y->real : static_cast<double>(y->integer);
            // Two integers are compared as 64-bit values, because doubles would merge neighbours
            // above 2^53. As soon as one side is floating both are compared as doubles, so the
            // integer 2 equals 2.0.
            return x->floating || y->floating ? left == right : x->integer == y->integer;
        }
        case Kind::boolean:
            return static_cast<const BooleanObject*>(a)->value ==
                   static_cast<const BooleanObject*>(b)->value;
        default:
            return false;
    }
}

// Lookup by plain text for the simulation's own use. It neither counts as a call nor retains the
// result, and nullptr means no string key matches.
Object* find(const DictionaryObject& dictionary, const std::string& key) {
    for (const auto& [k, v] : dictionary.entries) {
        if (k->kind == Kind::string && static_cast<const StringObject*>(k)->text == key) {
            return v;
        }
    }
    return nullptr;
}

}  // namespace detail

using namespace detail;

// The reference stays valid across reset(), which assigns a new Machine in place; the settings
// made through it are lost then.
Machine& machine() {
    return script();
}

void Kernel::setText(const std::string& name, const std::string& text) {
    // Takes one byte past the text, the NUL that std::string keeps after its data, so the stored
    // value counts its terminator: "abc" is held as four bytes.
    values[name] = std::string(text.data(), text.size() + 1);
}

void Kernel::setSwapUsage(std::uint64_t total, std::uint64_t available, std::uint64_t used,
                          std::uint32_t pageSize, bool encrypted) {
    // struct xsw_usage: three 64-bit byte counts at 0, 8 and 16, the page size at 24 and the
    // boolean_t "encrypted" at 28; 32 bytes.
    std::string bytes(32, '\0');
    // The field is four bytes wide and a bool need not be, so the flag is widened before the copy;
    // copying four bytes straight from the bool could read past it.
    const std::uint32_t encryptedWord = encrypted ? 1 : 0;
    std::memcpy(bytes.data() + 0, &total, 8);
    std::memcpy(bytes.data() + 8, &available, 8);
    std::memcpy(bytes.data() + 16, &used, 8);
    std::memcpy(bytes.data() + 24, &pageSize, 4);
    std::memcpy(bytes.data() + 28, &encryptedWord, 4);
    values["vm.swapusage"] = bytes;
}

// Sets both values together, so a test cannot leave a new level beside an old percentage by
// accident. The percentage is stored as given, with no range check.
void Kernel::setMemoryStatus(VMPressure level, std::uint32_t availablePercent) {
    // convert_internal_pressure_level_to_dispatch_level (bsd/kern/kern_memorystatus_notify.c):
    // normal -> NOTE_MEMORYSTATUS_PRESSURE_NORMAL (1); warning and urgent -> ..._WARN (2);
    // critical -> ..._CRITICAL (4). Both sysctls are CTLTYPE_INT: four bytes.
    const std::int32_t dispatch = level == VMPressure::normal     ? 1
                                  : level == VMPressure::critical ? 4
                                                                  : 2;
    std::string levelBytes(4, '\0');
    std::memcpy(levelBytes.data(), &dispatch, 4);
    values["kern.memorystatus_vm_pressure_level"] = levelBytes;
    std::string availableBytes(4, '\0');
    std::memcpy(availableBytes.data(), &availablePercent, 4);
    values["kern.memorystatus_level"] = availableBytes;
}

// Starts over without reporting anything: objects and resources still held are simply freed. A
// leak check therefore has to call outstanding() first, as the fixture's freshMachine() does.
void reset() {
    Registry& r = registry();
    // Addresses leave `known` before the objects are destroyed. A leftover entry would make live()
    // follow a pointer to freed memory; with it gone, a reference kept from an earlier test is
    // reported as not live.
    for (const auto& object : r.objects) {
        r.known.erase(object.get());
    }
    r.objects.clear();
    // These lists and the processor arrays are memory that the ledger only points to, so they have
    // to be freed before the ledger is replaced below.
    for (auto& [head, free] : r.ledger.interfaceLists) {
        free();
    }
    for (const auto& [address, bytes] : r.ledger.processorArrays) {
        std::free(reinterpret_cast<void*>(address));
    }
    r.ledger = Ledger{};
    r.machine = Machine{};
    r.calls.clear();
}

void setViolationHandler(std::function<void(const std::string&)> handler) {
    registry().handler = std::move(handler);
}

// Lists what has not been given back, one line each, and changes nothing. An unreleased container
// shows up together with the contents it still holds, so one missing CFRelease can give several
// lines; the container's line is the one to follow.
std::vector<std::string> outstanding() {
    Registry& r = registry();
    std::vector<std::string> left;
    for (const auto& object : r.objects) {
        if (object->references > 0) {
            left.push_back("a Core Foundation object made by " + object->origin + " with " +
                           std::to_string(object->references) + " reference(s) left");
        }
    }
    // Entries closed or released remain in the table marked `gone`, so only the others are leaks.
    // The order of the tests matters: a connection is recognized by its own flag, iterators and
    // drivers by their sets, and whatever is left is called a service.
    for (const auto& [handle, object] : r.ledger.io) {
        if (!object.gone) {
            left.push_back(
                object.connection                        ? "an IOKit connection never closed"
                : r.ledger.driverIterators.count(handle) ? "an IOKit iterator never released"
                : r.ledger.drivers.count(handle) ? "an IOBlockStorageDriver entry never released"
                                                 : "an IOKit service never released");
        }
    }
    if (r.ledger.hostReferences != 0) {
        left.push_back(std::to_string(r.ledger.hostReferences) +
                       " reference(s) to the host port never deallocated");
    }
    for (const auto& [address, bytes] : r.ledger.processorArrays) {
        left.push_back("a processor load array of " + std::to_string(bytes) +
                       " bytes never deallocated");
    }
    for (std::size_t i = 0; i < r.ledger.interfaceLists.size(); ++i) {
        left.push_back("an interface address list never freed");
    }
    return left;
}

// Returns a copy, so a result kept by a test does not change with later calls. A function not
// called since the last reset has no entry, which the fixture's calls() reads as 0.
std::map<std::string, int> callCounts() {
    return registry().calls;
}

}  // namespace orrelin::darwin_simulation

// ---- The Core Foundation calls ----------------------------------------------------------------

using namespace orrelin::darwin_simulation::detail;

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;
// Immortal objects, so code under test may retain and release them freely without upsetting the
// leak check.
const CFBooleanRef kCFBooleanTrue = reinterpret_cast<CFBooleanRef>(constantBoolean(true));
const CFBooleanRef kCFBooleanFalse = reinterpret_cast<CFBooleanRef>(constantBoolean(false));

CFStringRef orrelin_simulated_constant_string(const char* text) {
    return reinterpret_cast<CFStringRef>(constantString(text));
}

// Answers 0 after a violation. Type numbers are built up from 0x100, so a caller comparing the
// answer with a GetTypeID function takes the object for none of the known types.
CFTypeID CFGetTypeID(CFTypeRef cf) {
    called("CFGetTypeID");
    const Object* object = live(cf, "CFGetTypeID");
    return object == nullptr ? 0 : typeID(object->kind);
}

CFTypeRef CFRetain(CFTypeRef cf) {
    called("CFRetain");
    if (Object* object = live(cf, "CFRetain")) {
        retain(object);
    }
    return cf;
}

void CFRelease(CFTypeRef cf) {
    called("CFRelease");
    // An object released for the last time stays known until the next reset, so that releasing
    // it again is reported as the over-release it is.
    if (Object* object = live(cf, "CFRelease")) {
        release(object, "CFRelease");
    }
}

// Both references are checked before either result is used, so two bad arguments give two reports.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    called("CFEqual");
    const Object* a = live(cf1, "CFEqual");
    const Object* b = live(cf2, "CFEqual");
    return a != nullptr && b != nullptr && equal(a, b);
}

// This and the other GetTypeID functions touch no object and are not counted as calls.
CFTypeID CFArrayGetTypeID(void) {
    return typeID(Kind::array);
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
    called("CFArrayGetCount");
    const auto* array = liveAs<ArrayObject>(theArray, Kind::array, "CFArrayGetCount");
    return array == nullptr ? 0 : static_cast<CFIndex>(array->items.size());
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    called("CFArrayGetValueAtIndex");
    const auto* array = liveAs<ArrayObject>(theArray, Kind::array, "CFArrayGetValueAtIndex");
    if (array == nullptr) {
        return nullptr;
    }
    // The sign is tested before the cast, since -1 would turn into a huge unsigned index. For an
    // array of three, 0 to 2 are accepted.
    if (idx < 0 || static_cast<std::size_t>(idx) >= array->items.size()) {
        violation("CFArrayGetValueAtIndex: index " + std::to_string(idx) + " outside the array");
        return nullptr;
    }
    // A borrowed pointer: the array keeps its reference, and a caller that needs the item after
    // releasing the array must retain it.
    return array->items[static_cast<std::size_t>(idx)];
}

CFTypeID CFDictionaryGetTypeID(void) {
    return typeID(Kind::dictionary);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
    called("CFDictionaryGetCount");
    const auto* dictionary =
        liveAs<DictionaryObject>(theDict, Kind::dictionary, "CFDictionaryGetCount");
    return dictionary == nullptr ? 0 : static_cast<CFIndex>(dictionary->entries.size());
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key,
                                      const void** value) {
    called("CFDictionaryGetValueIfPresent");
    const auto* dictionary =
        liveAs<DictionaryObject>(theDict, Kind::dictionary, "CFDictionaryGetValue");
    // The key must be a live object too, not just any pointer. Reports here name
    // CFDictionaryGetValue whichever of the two lookup functions was called.
    const Object* wanted = live(key, "CFDictionaryGetValue (key)");
    if (dictionary == nullptr || wanted == nullptr) {
        return false;
    }
    // Keys match by content through equal(), so a freshly created string finds an entry stored
    // under a constant with the same text. The value is handed out without a retain, and `*value`
    // is left alone when nothing matches.
    for (const auto& [k, v] : dictionary->entries) {
        if (equal(k, wanted)) {
            if (value != nullptr) {
                *value = v;
            }
            return true;
        }
    }
    return false;
}

// Goes through CFDictionaryGetValueIfPresent and is counted under that name, which a test on call
// counts has to ask for.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
    const void* value = nullptr;
    return CFDictionaryGetValueIfPresent(theDict, key, &value) ? value : nullptr;
}

CFTypeID CFBooleanGetTypeID(void) {
    return typeID(Kind::boolean);
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    called("CFBooleanGetValue");
    const auto* object = liveAs<BooleanObject>(boolean, Kind::boolean, "CFBooleanGetValue");
    return object != nullptr && object->value;
}

CFTypeID CFNumberGetTypeID(void) {
    return typeID(Kind::number);
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    const auto* object = liveAs<NumberObject>(number, Kind::number, "CFNumberGetType");
    return object == nullptr ? kCFNumberSInt64Type : object->type;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    called("CFNumberIsFloatType");
    const auto* object = liveAs<NumberObject>(number, Kind::number, "CFNumberIsFloatType");
    return object != nullptr && object->floating;
}

}  // extern "C"

namespace {

// Stores the number as the integer type T: false when that loses anything (a fraction, or a
// value out of T's range, which is clamped).
template <class T>
Boolean storeInteger(const NumberObject& number, void* out) {
    constexpr auto lowest = std::numeric_limits<T>::min();
    constexpr auto highest = std::numeric_limits<T>::max();
    T stored = 0;
    bool exact = true;
    if (number.floating) {
        // NaN is replaced by 0 so the comparisons and the cast below are well defined. It is
        // stored as 0 and reported as inexact.
        const double real = std::isnan(number.real) ? 0.0 : number.real;
        exact = !std::isnan(number.real) && std::trunc(real) == real;
        // The lower end itself can be exact. For an 8-bit target -128.0 gives -128 and true, while
        // -128.5 and -129.0 give -128 and false.
        if (real <= static_cast<double>(lowest)) {
            stored = lowest;
            exact = exact && real == static_cast<double>(lowest);
        } else if (real >= static_cast<double>(highest)) {
            stored = highest;
            exact = false;
        } else {
            // Values outside T's range do not get here, where the cast would be undefined. It cuts
            // toward zero: 12.7 is stored as 12, and the earlier trunc test has already made the
            // result inexact.
            stored = static_cast<T>(real);
        }
    } else if (number.integer < static_cast<std::int64_t>(lowest)) {
        stored = lowest;
        exact = false;
    } else if (number.integer > static_cast<std::int64_t>(highest)) {
        stored = highest;
        exact = false;
    } else {
        stored = static_cast<T>(number.integer);
    }
    // The approximation is written even when the answer is false: the integer 300 read as 8 bits
    // leaves 127 in `out`. Copying bytes asks nothing of the alignment of `out`.
    std::memcpy(out, &stored, sizeof stored);
    return exact;
}

// Rounding does not change the answer here, unlike in storeInteger(): the integer 16777217 read as
// a float is stored as 16777216 and the result is still true.
template <class T>
Boolean storeFloating(const NumberObject& number, void* out) {
    const T stored = number.floating ? static_cast<T>(number.real) : static_cast<T>(number.integer);
    std::memcpy(out, &stored, sizeof stored);
    return true;
}

}  // namespace

extern "C" {

// The requested type, not the number's own, decides how many bytes are written, so `valuePtr` must
// have room for that type. long, CFIndex and NSInteger are taken as 64-bit. A null `valuePtr`
// fails without a violation.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    called("CFNumberGetValue");
    const auto* object = liveAs<NumberObject>(number, Kind::number, "CFNumberGetValue");
    if (object == nullptr || valuePtr == nullptr) {
        return false;
    }
    switch (theType) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType:
            return storeInteger<std::int8_t>(*object, valuePtr);
        case kCFNumberSInt16Type:
        case kCFNumberShortType:
            return storeInteger<std::int16_t>(*object, valuePtr);
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            return storeInteger<std::int32_t>(*object, valuePtr);
        case kCFNumberSInt64Type:
        case kCFNumberLongType:
        case kCFNumberLongLongType:
        case kCFNumberCFIndexType:
        case kCFNumberNSIntegerType:
            return storeInteger<std::int64_t>(*object, valuePtr);
        case kCFNumberFloat32Type:
        case kCFNumberFloatType:
            return storeFloating<float>(*object, valuePtr);
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
        case kCFNumberCGFloatType:
            return storeFloating<double>(*object, valuePtr);
    }
    violation("CFNumberGetValue: no such number type");
    return false;
}

CFTypeID CFStringGetTypeID(void) {
    return typeID(Kind::string);
}

namespace {

// UTF-16 units of a UTF-8 text: one per character, two for those beyond the basic plane.
CFIndex utf16Length(const std::string& text) {
    CFIndex units = 0;
    // Continuation bytes add nothing and the lead byte decides. "a€" followed by U+1F600 is 1 + 3
    // + 4 bytes but 1 + 1 + 2 = 4 units. A surrogate kept as three bytes counts as one unit.
    for (const unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// Whether `text` is well-formed UTF-8: no stray continuation byte, no truncated or overlong
// sequence, nothing past U+10FFFF, and no surrogate (U+D800 to U+DFFF), which is how the
// simulation keeps a lone UTF-16 surrogate.
bool wellFormedUTF8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            // The lead byte is a continuation byte with nothing before it, or 0xF8 and above,
            // which starts no UTF-8 sequence.
            return false;
        }
        // Must come before the loop, which reads up to `length` bytes without looking at the end
        // of the text.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the
            // euro sign.
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by sequence length, the smallest code point that needs that many bytes. C0 80
        // decodes to 0, below 0x80, and is rejected as overlong; ED A0 80 decodes to 0xD800 and is
        // rejected as a surrogate.
        constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool knownEncoding(CFStringEncoding encoding, const char* call) {
    if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII) {
        violation(std::string(call) + ": an encoding the simulation does not know");
        return false;
    }
    return true;
}

}  // namespace

// Counts UTF-16 units, not bytes, so it cannot size a C buffer by itself: "é" has length 1 but
// needs two bytes and a NUL. CFStringGetMaximumSizeForEncoding turns it into a byte bound.
CFIndex CFStringGetLength(CFStringRef theString) {
    called("CFStringGetLength");
    const auto* string = liveAs<StringObject>(theString, Kind::string, "CFStringGetLength");
    return string == nullptr ? 0 : utf16Length(string->text);
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    called("CFStringGetMaximumSizeForEncoding");
    if (!knownEncoding(encoding, "CFStringGetMaximumSizeForEncoding")) {
        return -1;
    }
    // The most bytes one UTF-16 unit takes: three in UTF-8 (a pair of surrogates, two units,
    // takes four), one in ASCII. The terminating NUL is not counted; kCFNotFound (-1) when the
    // product does not fit the index type.
    const CFIndex perUnit = encoding == kCFStringEncodingUTF8 ? 3 : 1;
    // Dividing the limit avoids the multiplication that could overflow. A length of 10 gives 30
    // for UTF-8, to which the caller adds one for the NUL.
    if (length < 0 || length > std::numeric_limits<CFIndex>::max() / perUnit) {
        return -1;
    }
    return length * perUnit;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    called("CFStringGetCString");
    const auto* string = liveAs<StringObject>(theString, Kind::string, "CFStringGetCString");
    if (string == nullptr || !knownEncoding(encoding, "CFStringGetCString")) {
        return false;
    }
    if (buffer == nullptr) {
        violation("CFStringGetCString: no buffer");
        return false;
    }
    // A character the encoding cannot carry fails the whole conversion: anything beyond ASCII
    // for ASCII, a lone surrogate for UTF-8.
    const bool convertible =
        encoding == kCFStringEncodingASCII ? isASCII(string->text) : wellFormedUTF8(string->text);
    // Failing here or on the size is an ordinary false with no violation, since real strings and
    // buffers can cause it. The buffer is untouched in both cases.
    if (!convertible) {
        return false;
    }
    // The size counts bytes of the encoding, the terminating NUL included.
    if (bufferSize < 0 || static_cast<std::size_t>(bufferSize) < string->text.size() + 1) {
        return false;
    }
    // The check above counted the NUL, so "abc" needs a `bufferSize` of at least 4 and the copy
    // always ends the string.
    std::memcpy(buffer, string->text.c_str(), string->text.size() + 1);
    return true;
}

// The pointer leads into the string object, so the caller must not free it. Callers need a
// fallback such as CFStringGetCString, because nullptr is a normal answer here.
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
    called("CFStringGetCStringPtr");
    const auto* string = liveAs<StringObject>(theString, Kind::string, "CFStringGetCStringPtr");
    if (string == nullptr || !knownEncoding(encoding, "CFStringGetCStringPtr")) {
        return nullptr;
    }
    // Core Foundation hands out its inner bytes when it stores them in a form the encoding
    // asked for reads as is: an 8-bit string of ASCII characters, for ASCII or UTF-8 (both
    // supersets of ASCII). A string kept in UTF-16 never has such bytes.
    return string->eightBit ? string->text.c_str() : nullptr;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding) {
    called("CFStringCreateWithCString");
    // Only the default allocator, which is null here, is accepted. An unknown encoding is reported
    // twice, once by knownEncoding() and once below.
    if (alloc != nullptr || cStr == nullptr ||
        !knownEncoding(encoding, "CFStringCreateWithCString")) {
        violation("CFStringCreateWithCString: unexpected arguments");
        return nullptr;
    }
    // By Core Foundation's Create rule the caller owns the result and has to release it.
    return reinterpret_cast<CFStringRef>(makeString(cStr, "CFStringCreateWithCString"));
}

}  // extern "C"
