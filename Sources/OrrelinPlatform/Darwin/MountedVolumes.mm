// The mounted volumes of Darwin: Foundation's list of volume URLs, each asked for its resource
// values on a deadline (see Posix/DeadlineCalls.hpp). Only the Foundation calls are made here;
// which values count is decided in FoundationValues. Built with automatic reference counting;
// each entry point drains its own autorelease pool, since the library's callers may run on
// threads that have none.
// Facts: docs/platform/macos.md#volumes.
#import <Foundation/Foundation.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinPlatform/Darwin/FoundationText.hpp"
#include "OrrelinPlatform/Darwin/FoundationValues.hpp"
#include "OrrelinPlatform/MountedVolumes.hpp"
#include "OrrelinPlatform/Posix/DeadlineCalls.hpp"

namespace orrelin::platform {
namespace {

using darwin::FoundationNumber;
using darwin::FoundationValue;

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
                volume.path = darwin::utf8Text(url.path);
                volume.lastPathComponent = darwin::utf8Text(url.lastPathComponent);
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

std::shared_ptr<MountedVolumes> machineMountedVolumes() {
    return std::make_shared<FoundationMountedVolumes>();
}

}  // namespace orrelin::platform
