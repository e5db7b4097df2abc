// The Darwin application services of the sensor helper, which only AppKit and ServiceManagement
// offer: the application object and its run loop with repeating timers (NSApplication, NSTimer),
// the running instances of the helper (NSRunningApplication, found by the bundle identifier) and
// its launch-at-login registration (SMAppService). Built with automatic reference counting; used
// from the main thread only.
// Facts: docs/platform/macos.md#application, #login-item, #dispatch and #app-nap.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>
#include <dispatch/dispatch.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <utility>

#include "OrrelinSensors/Application.hpp"
#include "OrrelinSensors/LoginItem.hpp"
#include "OrrelinSensors/RunningApplications.hpp"

namespace orrelin::sensors {
namespace {

using std::chrono::nanoseconds;

double seconds(nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

// The time base of NSTimer's fire dates: it stops while the machine sleeps.
nanoseconds uptimeNow() {
    return nanoseconds(clock_gettime_nsec_np(CLOCK_UPTIME_RAW));
}

// The NSTimer behind each Timer handle, so that a tolerance set on the handle reaches the
// platform's timer. Main thread only, like everything here; the run loop keeps the NSTimers
// alive, so the registry holds them weakly.
struct ScheduledTimer {
    const Timer* handle;
    __weak NSTimer* timer;
};
// Never destroyed, like the application below: the helper's service, which has static storage,
// gives up its timers only when the process ends, after every function-local static made later.
std::vector<ScheduledTimer>& scheduledTimers() {
    static std::vector<ScheduledTimer>& timers = *new std::vector<ScheduledTimer>;
    return timers;
}

// SIGTERM and SIGINT end the helper as "--quit" and logging out do: through the run loop, between
// two ticks, so that a feed is never left half written. Their default action (ending the process
// at once) is switched off; a dispatch source on the main queue sees them instead and asks the
// application to terminate. The sources stay for the process's life.
void terminateApplication(void*) {
    [NSApplication.sharedApplication terminate:nil];
}

void endOnTerminationSignals() {
    static dispatch_source_t sources[2];
    const int signals[2] = {SIGTERM, SIGINT};
    for (int index = 0; index < 2; ++index) {
        signal(signals[index], SIG_IGN);
        sources[index] = dispatch_source_create(DISPATCH_SOURCE_TYPE_SIGNAL,
                                                static_cast<uintptr_t>(signals[index]), 0,
                                                dispatch_get_main_queue());
        if (sources[index] != nullptr) {
            dispatch_source_set_event_handler_f(sources[index], terminateApplication);
            dispatch_activate(sources[index]);
        }
    }
}

// The bundle identifier the helper's instances are found by; empty when the bundle has none.
NSString* ownBundleIdentifier() {
    NSString* identifier = NSBundle.mainBundle.bundleIdentifier;
    return identifier != nil ? identifier : [NSString stringWithUTF8String:""];
}

std::string text(NSString* string) {
    const char* bytes = string.UTF8String;
    return bytes != nullptr ? std::string(bytes) : std::string();
}

LoginItemError describe(NSError* error, const char* fallback) {
    return LoginItemError{error != nil ? text(error.localizedDescription) : std::string(fallback)};
}

}  // namespace

// --- Application and timers ----------------------------------------------------------------------

void Timer::setTolerance(nanoseconds tolerance) {
    tolerance_ = std::max(tolerance, nanoseconds{0});
    for (const ScheduledTimer& scheduled : scheduledTimers()) {
        if (scheduled.handle == this) {
            scheduled.timer.tolerance = seconds(tolerance_);
        }
    }
}

// Never destroyed: -[NSApplication terminate:] ends the process with exit() from inside the run
// loop, and the helper's service (static storage) still holds this application's timers then.
// The first call also takes SIGTERM and SIGINT over, before the helper does anything else.
Application& Application::shared() {
    static Application& application = []() -> Application& {
        endOnTerminationSignals();
        return *new Application();
    }();
    return application;
}

void Application::prohibitActivation() {
    @autoreleasepool {
        [NSApplication.sharedApplication
            setActivationPolicy:NSApplicationActivationPolicyProhibited];
    }
}

std::shared_ptr<Timer> Application::scheduledTimer(nanoseconds interval,
                                                   std::function<void()> block) {
    const nanoseconds period = std::max(interval, Timer::shortestInterval);
    auto timer = std::make_shared<Timer>(period, uptimeNow() + period, std::move(block));
    timers_.push_back(timer);
    // The block keeps the handle alive with the NSTimer. NSTimer fires on the same schedule as
    // the handle describes: missed fire dates are skipped, never bunched.
    NSTimer* platformTimer = [NSTimer
        scheduledTimerWithTimeInterval:seconds(period)
                               repeats:YES
                                 block:^(NSTimer*) {
                                   timer->block_();
                                   const nanoseconds now = uptimeNow();
                                   if (now >= timer->fireDate_) {
                                       timer->fireDate_ +=
                                           ((now - timer->fireDate_) / timer->interval_ + 1) *
                                           timer->interval_;
                                   }
                                 }];
    scheduledTimers().push_back(ScheduledTimer{timer.get(), platformTimer});
    return timer;
}

// For the whole run the helper holds a user-initiated activity: a windowless application is
// otherwise napped, and App Nap stretches its timers far past their tolerance, so the feed would
// go stale. Idle system sleep stays allowed (a sleeping machine publishes nothing, and the feed's
// readers know its age), and the activity is not latency-critical: the timers keep the tolerance
// they were given, so the system may still coalesce their wakeups within it.
void Application::run() {
    @autoreleasepool {
        id<NSObject> activity = [NSProcessInfo.processInfo
            beginActivityWithOptions:NSActivityUserInitiatedAllowingIdleSystemSleep
                              reason:@"Publishes the sensor readings every two seconds"];
        [NSApplication.sharedApplication run];
        [NSProcessInfo.processInfo endActivity:activity];
    }
}

// --- Running instances ---------------------------------------------------------------------------

// macOS knows a running application by its bundle identifier and lists the current user's
// running applications itself, so the identity needs no lock file: the "lock" is the bundle
// identifier, and the application list stands for the lock's holder.
std::optional<std::filesystem::path> instanceLockFile(std::string_view identifier) {
    if (identifier.empty() || identifier.find('/') != std::string_view::npos ||
        identifier.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::filesystem::path(std::string(identifier));
}

InstanceClaim claimInstance(const std::filesystem::path& lockFile) {
    const pid_t self = getpid();
    for (const RunningApplication& instance : runningInstances(lockFile)) {
        if (instance.processIdentifier != self) {
            return InstanceClaim::heldByOther;
        }
    }
    return InstanceClaim::claimed;
}

// macOS lists running applications itself, so a claim is never unavailable and has no reason.
InstanceClaim claimInstance(const std::filesystem::path& lockFile, std::string*) {
    return claimInstance(lockFile);
}

std::vector<RunningApplication> runningInstances(const std::filesystem::path& lockFile) {
    @autoreleasepool {
        NSString* identifier = [NSString stringWithUTF8String:lockFile.filename().c_str()];
        std::vector<RunningApplication> instances;
        if (identifier == nil) {
            return instances;
        }
        for (NSRunningApplication* application in
             [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier]) {
            instances.push_back(RunningApplication{application.processIdentifier});
        }
        return instances;
    }
}

bool terminate(const RunningApplication& application) {
    @autoreleasepool {
        for (NSRunningApplication* running in
             [NSRunningApplication runningApplicationsWithBundleIdentifier:ownBundleIdentifier()]) {
            if (running.processIdentifier == application.processIdentifier) {
                return [running terminate] != NO;
            }
        }
        return false;
    }
}

// --- Login item ----------------------------------------------------------------------------------

// On macOS the registration is the main application's own service: the identifier, executable
// and directory that name a Linux autostart entry play no part, and there is no entry file.
LoginItemService::LoginItemService(std::string identifier, std::filesystem::path executable,
                                   std::optional<std::filesystem::path> autostartDirectory)
    : identifier_(std::move(identifier)),
      executable_(std::move(executable)),
      autostartDirectory_(std::move(autostartDirectory)) {}

LoginItemService LoginItemService::mainAppService(std::string identifier) {
    return LoginItemService(std::move(identifier), {}, std::nullopt);
}

std::optional<std::filesystem::path> LoginItemService::entryPath() const {
    return std::nullopt;
}

LoginItemStatus LoginItemService::status() const {
    @autoreleasepool {
        switch (SMAppService.mainAppService.status) {
            case SMAppServiceStatusEnabled:
                return LoginItemStatus::enabled;
            case SMAppServiceStatusNotFound:
                return LoginItemStatus::notFound;
            case SMAppServiceStatusNotRegistered:
            case SMAppServiceStatusRequiresApproval:
                return LoginItemStatus::notRegistered;
        }
        return LoginItemStatus::notRegistered;
    }
}

std::optional<LoginItemError> LoginItemService::registerItem() const {
    @autoreleasepool {
        NSError* error = nil;
        if ([SMAppService.mainAppService registerAndReturnError:&error]) {
            return std::nullopt;
        }
        return describe(error, "The login item could not be registered");
    }
}

std::optional<LoginItemError> LoginItemService::unregisterItem() const {
    @autoreleasepool {
        NSError* error = nil;
        if ([SMAppService.mainAppService unregisterAndReturnError:&error]) {
            return std::nullopt;
        }
        return describe(error, "The login item could not be unregistered");
    }
}

}  // namespace orrelin::sensors
