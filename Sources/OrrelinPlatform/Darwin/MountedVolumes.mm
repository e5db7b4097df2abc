// The mounted volumes of Darwin: Foundation's list of volume URLs, each asked for its resource
// values on a deadline (see Posix/DeadlineCalls.hpp). Only the Foundation calls are made here;
// which values count is decided in FoundationValues. Built with automatic reference counting;
// each entry point drains its own autorelease pool, since the library's callers may run on
// threads that have none.
// Facts: docs/platform/macos.md#volumes.
#import <Foundation/Foundation.h>

#include <algorithm>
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
            // (docs/platform/macos.md#volumes). Each URL is asked on a worker of its own
            // instead, all at once under one deadline; the answers are kept for
            // resourceValues().
            NSArray<NSURL*>* urls = [NSFileManager.defaultManager
                mountedVolumeURLsIncludingResourceValuesForKeys:@[]
                                                        options:
                                                            NSVolumeEnumerationSkipHiddenVolumes];
            paths_.clear();
            values_.clear();
            answered_.clear();
            if (urls == nil) {
                return std::nullopt;
            }
            std::vector<MountedVolume> volumes;
            volumes.reserve(urls.count);
            std::vector<DeadlineCalls<std::optional<VolumeResourceValues>>::Call> calls;
            calls.reserve(urls.count);
            for (NSURL* url in urls) {
                MountedVolume volume;
                volume.path = darwin::utf8Text(url.path);
                volume.lastPathComponent = darwin::utf8Text(url.lastPathComponent);
                calls.push_back({volume.path, [url] { return urlResourceValues(url); }});
                volumes.push_back(std::move(volume));
            }
            auto replies = calls_.callAll(std::move(calls));
            for (std::size_t index = 0; index < volumes.size(); ++index) {
                std::optional<VolumeResourceValues> values;
                if (replies[index].result && *replies[index].result) {
                    values = std::move(*replies[index].result);
                }
                paths_.push_back(volumes[index].path);
                answered_.push_back(replies[index].answered);
                if (values) {
                    volumes[index].resources = darwin::onlyKeys(*values, keys);
                }
                values_.push_back(std::move(values));
            }
            return volumes;
        }
    }

    std::vector<Reply> resourceValuesOfAll(const std::vector<MountedVolume>& volumes,
                                           VolumeKeys keys) override {
        std::vector<Reply> replies;
        replies.reserve(volumes.size());
        for (const MountedVolume& volume : volumes) {
            const auto found = std::find(paths_.begin(), paths_.end(), volume.path);
            const bool answered =
                found == paths_.end() || answered_[static_cast<std::size_t>(found - paths_.begin())];
            replies.push_back({resourceValues(volume, keys), answered});
        }
        return replies;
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
    // The latest listing's paths, the values each answered within the deadline, and whether it
    // answered at all.
    std::vector<std::string> paths_;
    std::vector<std::optional<VolumeResourceValues>> values_;
    std::vector<bool> answered_;
    DeadlineCalls<std::optional<VolumeResourceValues>> calls_{volumeCapacityDeadline,
                                                              volumeCallsPendingAtMost};
};

}  // namespace

std::shared_ptr<MountedVolumes> machineMountedVolumes() {
    return std::make_shared<FoundationMountedVolumes>();
}

}  // namespace orrelin::platform
