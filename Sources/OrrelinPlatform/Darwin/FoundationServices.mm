// The Darwin platform services that only Foundation offers: the process information object
// (memory, processors, version, uptime), the clocks, the mounted volumes with their resource
// values (asked on a deadline, see Posix/DeadlineCalls.hpp), the localized comparison of names
// and the application-group container. Everything
// else of the Darwin layer uses plain C interfaces. Only the Foundation calls are made here;
// what their answers mean (which values count, the fallbacks) is decided in FoundationValues,
// plain C++ that the tests run on any system. Built with automatic reference counting; each
// entry point drains its own autorelease pool, since the library's callers may run on threads
// that have none.
// Facts: docs/platform/macos.md#foundation, #clocks, #volumes and #app-group.
#import <Foundation/Foundation.h>

#include <time.h>
#include <wchar.h>
#include <xlocale.h>

#include "OrrelinPlatform/AppGroupContainer.hpp"
#include "OrrelinPlatform/Clock.hpp"
#include "OrrelinPlatform/Darwin/FoundationValues.hpp"
#include "OrrelinPlatform/DisplayWidth.hpp"
#include "OrrelinPlatform/MountedVolumes.hpp"
#include "OrrelinPlatform/Posix/DeadlineCalls.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"

namespace orrelin::platform {
namespace {

using darwin::FoundationNumber;
using darwin::FoundationValue;

// The UTF-8 text of a Foundation string; empty for nil.
std::string text(NSString* string) {
    const char* bytes = string.UTF8String;
    return bytes != nullptr ? std::string(bytes) : std::string();
}

// A Foundation string of UTF-8 text; nil when the bytes are not UTF-8.
NSString* string(std::string_view text) {
    const std::string terminated(text);
    return [NSString stringWithUTF8String:terminated.c_str()];
}

class FoundationProcessInfo final : public ProcessInfo {
public:
    std::uint64_t physicalMemory() override {
        @autoreleasepool {
            return NSProcessInfo.processInfo.physicalMemory;
        }
    }
    std::int64_t processorCount() override {
        @autoreleasepool {
            return static_cast<std::int64_t>(NSProcessInfo.processInfo.processorCount);
        }
    }
    std::string operatingSystemVersionString() override {
        @autoreleasepool {
            return text(NSProcessInfo.processInfo.operatingSystemVersionString);
        }
    }
};

class DarwinClock final : public Clock {
public:
    ContinuousClock::time_point continuousNow() override {
        // CLOCK_MONOTONIC_RAW reads the continuous time base, which keeps counting while the
        // machine sleeps (CLOCK_UPTIME_RAW would stop).
        return ContinuousClock::time_point(
            std::chrono::nanoseconds(clock_gettime_nsec_np(CLOCK_MONOTONIC_RAW)));
    }
    double systemUptime() override {
        @autoreleasepool {
            return NSProcessInfo.processInfo.systemUptime;
        }
    }
    WallClockTime now() override { return wallClockNow(); }
};

// The four resource values asked for, in this order, per volume.
NSArray<NSURLResourceKey>* volumeKeys() {
    return @[
        NSURLVolumeNameKey, NSURLVolumeTotalCapacityKey,
        NSURLVolumeAvailableCapacityForImportantUsageKey, NSURLVolumeIsBrowsableKey
    ];
}

// A Foundation object's contents, for the decisions: a string's text, a number's two readings,
// or nothing.
FoundationValue valueOf(id object) {
    if ([object isKindOfClass:[NSString class]]) {
        const char* bytes = static_cast<NSString*>(object).UTF8String;
        return bytes != nullptr ? FoundationValue(std::string(bytes)) : FoundationValue();
    }
    if ([object isKindOfClass:[NSNumber class]]) {
        NSNumber* number = object;
        return FoundationNumber{static_cast<std::int64_t>([number longLongValue]),
                                [number boolValue] != NO};
    }
    return {};
}

VolumeResourceValues resourceValues(NSDictionary<NSURLResourceKey, id>* values) {
    return darwin::volumeResourceValues(
        valueOf(values[NSURLVolumeNameKey]), valueOf(values[NSURLVolumeTotalCapacityKey]),
        valueOf(values[NSURLVolumeAvailableCapacityForImportantUsageKey]),
        valueOf(values[NSURLVolumeIsBrowsableKey]));
}

// The four values of one URL, asked of its file system now; absent when they cannot be fetched.
// Runs on a deadline worker, which has no autorelease pool of its own.
std::optional<VolumeResourceValues> urlResourceValues(NSURL* url) {
    @autoreleasepool {
        NSError* error = nil;
        NSDictionary<NSURLResourceKey, id>* values = [url resourceValuesForKeys:volumeKeys()
                                                                          error:&error];
        if (values == nil) {
            return std::nullopt;
        }
        return resourceValues(values);
    }
}

class FoundationMountedVolumes final : public MountedVolumes {
public:
    using MountedVolumes::mountedVolumes;

    std::optional<std::vector<MountedVolume>> mountedVolumes(VolumeKeys keys) override {
        @autoreleasepool {
            // Nothing is fetched ahead with the list: the enumeration would ask every volume's
            // file system itself, with no deadline, and one whose server is gone never answers
            // (docs/platform/macos.md#volumes). Each URL is asked on its own instead, on a
            // deadline; the answers are kept for resourceValues().
            NSArray<NSURL*>* urls = [NSFileManager.defaultManager
                mountedVolumeURLsIncludingResourceValuesForKeys:@[]
                                                        options:
                                                            NSVolumeEnumerationSkipHiddenVolumes];
            paths_.clear();
            values_.clear();
            if (urls == nil) {
                return std::nullopt;
            }
            std::vector<MountedVolume> volumes;
            volumes.reserve(urls.count);
            for (NSURL* url in urls) {
                MountedVolume volume;
                volume.path = text(url.path);
                volume.lastPathComponent = text(url.lastPathComponent);
                std::optional<std::optional<VolumeResourceValues>> answer =
                    calls_.call(volume.path, [url] { return urlResourceValues(url); });
                std::optional<VolumeResourceValues> values;
                if (answer && *answer) {
                    values = std::move(**answer);
                }
                paths_.push_back(volume.path);
                values_.push_back(values);
                if (values) {
                    volume.resources = darwin::onlyKeys(*values, keys);
                }
                volumes.push_back(std::move(volume));
            }
            return volumes;
        }
    }

    std::optional<VolumeResourceValues> resourceValues(const MountedVolume& volume,
                                                       VolumeKeys keys) override {
        for (std::size_t index = 0; index < paths_.size(); ++index) {
            if (paths_[index] == volume.path) {
                if (!values_[index]) {
                    return std::nullopt;
                }
                return darwin::onlyKeys(*values_[index], keys);
            }
        }
        return std::nullopt;
    }

private:
    // The latest listing's paths and the values each answered within the deadline.
    std::vector<std::string> paths_;
    std::vector<std::optional<VolumeResourceValues>> values_;
    DeadlineCalls<std::optional<VolumeResourceValues>> calls_{volumeCapacityDeadline,
                                                              volumeCallsPendingAtMost};
};

}  // namespace

std::shared_ptr<ProcessInfo> machineProcessInfo() {
    return std::make_shared<FoundationProcessInfo>();
}

std::shared_ptr<Clock> machineClock() {
    return std::make_shared<DarwinClock>();
}

std::shared_ptr<MountedVolumes> machineMountedVolumes() {
    return std::make_shared<FoundationMountedVolumes>();
}

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
    @autoreleasepool {
        NSString* left = string(a);
        NSString* right = string(b);
        if (left == nil || right == nil) {
            // A name that is not UTF-8 has no place in the locale's order.
            return darwin::byteOrdering(a, b);
        }
        return darwin::orderingOfComparisonResult(
            static_cast<long>([left localizedStandardCompare:right]));
    }
}

int characterWidth(char32_t point) {
    // The C library's UTF-8 locale knows the widths (docs/platform/macos.md, "Display width");
    // the process's own locale may be "C", in which every character beyond ASCII has none. Made
    // once and never freed: it is read-only, and any thread may ask.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "UTF-8", nullptr);
    if (point > 0x10FFFF || utf8 == nullptr) {
        return 1;
    }
    if (point == 0xAD) {
        return 1;  // the soft hyphen, which terminals show
    }
    const int width = wcwidth_l(static_cast<wchar_t>(point), utf8);
    // -1 for a control or an unassigned code point, which a caller draws as one column.
    return width < 0 ? 1 : (width > 2 ? 2 : width);
}

std::optional<std::filesystem::path> appGroupContainer(std::string_view group) {
    // A group identifier is a single name; anything else could point outside the containers.
    if (!darwin::isPlainGroupComponent(group)) {
        return std::nullopt;
    }
    @autoreleasepool {
        NSString* identifier = string(group);
        if (identifier == nil) {
            return std::nullopt;
        }
        NSURL* container = [NSFileManager.defaultManager
            containerURLForSecurityApplicationGroupIdentifier:identifier];
        if (container == nil || container.path == nil) {
            return std::nullopt;
        }
        return std::filesystem::path(text(container.path));
    }
}

}  // namespace orrelin::platform
