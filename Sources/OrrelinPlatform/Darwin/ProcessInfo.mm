// The process information of Darwin: Foundation's process information object (memory,
// processors, version). Built with automatic reference counting; each call drains its own
// autorelease pool, since the library's callers may run on threads that have none.
// Facts: docs/platform/macos.md#foundation.
#import <Foundation/Foundation.h>

#include <memory>
#include <string>

#include "OrrelinPlatform/Darwin/FoundationText.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"

namespace orrelin::platform {
namespace {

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
            return darwin::utf8Text(NSProcessInfo.processInfo.operatingSystemVersionString);
        }
    }
};

}  // namespace

std::shared_ptr<ProcessInfo> machineProcessInfo() {
    return std::make_shared<FoundationProcessInfo>();
}

}  // namespace orrelin::platform
