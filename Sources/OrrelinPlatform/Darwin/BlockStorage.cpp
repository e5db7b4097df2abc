// The disks on macOS: every IOBlockStorageDriver in the IOKit registry, with the byte counters
// of its "Statistics" dictionary and the BSD name of the media beneath it. A driver sits between
// a physical disk (or a disk image) and the media object of the whole disk, so each disk is
// counted once; its partitions and APFS volumes are media further down, with no driver of
// their own.
// Facts: docs/platform/macos.md#block-storage and #iokit.
#include "OrrelinPlatform/BlockStorage.hpp"

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>

#include <optional>
#include <string>
#include <utility>

#include "OrrelinPlatform/Darwin/CFSupport.hpp"

namespace orrelin::platform {
namespace {

using darwin::CFOwner;

// One IOKit object reference, released with IOObjectRelease when the owner goes.
class IOObject {
public:
    explicit IOObject(io_object_t object = IO_OBJECT_NULL) noexcept : object_(object) {}
    ~IOObject() {
        if (object_ != IO_OBJECT_NULL) {
            IOObjectRelease(object_);
        }
    }
    IOObject(const IOObject&) = delete;
    IOObject& operator=(const IOObject&) = delete;

    [[nodiscard]] io_object_t get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != IO_OBJECT_NULL; }

private:
    io_object_t object_;
};

// A counter of the statistics dictionary: a number of 0 or more, as a signed 64-bit integer
// holds it; absent for anything else.
std::optional<std::uint64_t> counter(CFDictionaryRef statistics, CFStringRef key) {
    const CFTypeRef value = CFDictionaryGetValue(statistics, key);
    if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) {
        return std::nullopt;
    }
    const auto number = static_cast<CFNumberRef>(value);
    std::int64_t count = 0;
    if (CFNumberIsFloatType(number) || !CFNumberGetValue(number, kCFNumberSInt64Type, &count) ||
        count < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(count);
}

class IOKitBlockStorage final : public BlockStorage {
public:
    bool read(std::vector<DiskCounters>& disks) override {
        disks.clear();
        CFMutableDictionaryRef matching = IOServiceMatching("IOBlockStorageDriver");
        if (matching == nullptr) {
            return false;
        }
        io_iterator_t list = IO_OBJECT_NULL;
        // The lookup consumes the matching dictionary whatever it finds: it is never released
        // here.
        if (IOServiceGetMatchingServices(kIOMainPortDefault, matching, &list) != KERN_SUCCESS) {
            return false;
        }
        const IOObject iterator(list);
        std::size_t count = 0;
        while (true) {
            const IOObject driver(IOIteratorNext(iterator.get()));
            if (!driver) {
                break;
            }
            std::optional<Entry> entry = readDriver(driver.get());
            if (!entry) {
                continue;  // a driver without statistics or a name is not a disk we can show
            }
            if (count == entries_.size()) {
                entries_.emplace_back();
            }
            entries_[count++] = std::move(*entry);
        }
        // The views are taken once no string moves any more.
        for (std::size_t i = 0; i < count; ++i) {
            disks.push_back({entries_[i].name, entries_[i].bytesRead, entries_[i].bytesWritten});
        }
        return true;
    }

private:
    struct Entry {
        std::string name;
        std::uint64_t bytesRead = 0;
        std::uint64_t bytesWritten = 0;
    };

    static std::optional<Entry> readDriver(io_registry_entry_t driver) {
        const CFOwner<CFTypeRef> statistics(
            IORegistryEntryCreateCFProperty(driver, CFSTR("Statistics"), kCFAllocatorDefault, 0));
        const CFDictionaryRef dictionary = darwin::asDictionary(statistics.get());
        if (dictionary == nullptr) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> read = counter(dictionary, CFSTR("Bytes (Read)"));
        const std::optional<std::uint64_t> written = counter(dictionary, CFSTR("Bytes (Write)"));
        // The disk's name is that of the whole-disk media below the driver, its first media
        // child in the service plane.
        const CFOwner<CFTypeRef> bsdName(
            IORegistryEntrySearchCFProperty(driver, kIOServicePlane, CFSTR("BSD Name"),
                                            kCFAllocatorDefault, kIORegistryIterateRecursively));
        std::optional<std::string> name = darwin::utf8String(bsdName.get());
        if (!read || !written || !name || name->empty()) {
            return std::nullopt;
        }
        return Entry{std::move(*name), *read, *written};
    }

    std::vector<Entry> entries_;
};

}  // namespace

std::shared_ptr<BlockStorage> machineBlockStorage() {
    return std::make_shared<IOKitBlockStorage>();
}

}  // namespace orrelin::platform
