#include "OrrelinSensors/SensorsHelperMain.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinSensors/Bundle.hpp"
#include "OrrelinSensors/Platform/Application.hpp"
#include "OrrelinSensors/Platform/LoginItem.hpp"
#include "OrrelinSensors/Platform/RunningApplications.hpp"
#include "OrrelinSensors/SensorsHelper.hpp"

namespace orrelin::SensorsHelperMain {
namespace {

constexpr std::string_view loginItemPrefix = "--login-item=";
constexpr std::string_view enableSuffix = "=on";
constexpr std::string_view quitArgument = "--quit";

// The running service. The only long-lived reference to it: the timer holds it weakly, so
// without this the ticks would do nothing.
std::shared_ptr<SensorsHelper> helper;

[[noreturn]] void changeLoginItem(bool enable) {
    const Bundle bundle = mainBundle();
    const auto service = platform::LoginItemService::mainAppService(bundle.identifier.value_or(""));
    if (const auto failure = enable ? service.registerItem() : service.unregisterItem()) {
        writeStandardError(failure->description + "\n");
        std::exit(1);
    }
    std::printf("Launch at login %s for %s\n", enable ? "enabled" : "disabled",
                bundle.path.c_str());
    std::exit(0);
}

// Where running helpers of this user meet: the lock file named after the bundle identifier (the
// empty identifier when the build sets none). Absent when the user has no runtime directory;
// such a helper has no container either, and start() says so.
std::optional<std::filesystem::path> instanceLock() {
    return platform::instanceLockFile(mainBundle().identifier.value_or(""));
}

[[noreturn]] void quitRunningInstances() {
    // The running helper is found by the lock it holds, not by its file: a copy started from
    // elsewhere and a helper whose executable an upgrade replaced are asked too.
    if (const auto lock = instanceLock()) {
        for (const auto& instance : platform::runningInstances(*lock)) {
            platform::terminate(instance);
        }
    }
    std::exit(0);
}

// Claims the helper's identity for this process. A second instance leaves quietly. A lock that
// cannot be used (a folder, a symbolic link or another user's file in its place, no permission)
// would let every helper run unguarded and "--quit" reach none of them, so the helper says why
// and does not run.
void claimInstanceOrLeave(const std::filesystem::path& lock) {
    std::string why;
    switch (platform::claimInstance(lock, &why)) {
        case platform::InstanceClaim::claimed:
            return;
        case platform::InstanceClaim::heldByOther:
            std::exit(0);
        case platform::InstanceClaim::unavailable:
            writeStandardError("Cannot use the instance lock " + lock.string() + ": " + why + "\n");
            std::exit(1);
    }
}

// Once per tick: a lock file removed (or replaced) while the helper runs would let a second
// helper start beside it, so the helper takes the file now under the name. Should another
// helper hold that one already, this one ends. A lock that cannot be had now is tried again on
// the next tick; the claim on the old file holds meanwhile.
[[maybe_unused]] void keepInstance(const std::filesystem::path& lock) {
    std::string ignored;
    if (platform::claimInstance(lock, &ignored) == platform::InstanceClaim::heldByOther) {
        std::exit(0);
    }
}

}  // namespace

Command decideCommand(std::span<const std::string> arguments) {
    for (const std::string& argument : arguments) {
        if (argument.starts_with(loginItemPrefix)) {
            return {CommandKind::changeLoginItem, argument.ends_with(enableSuffix)};
        }
    }
    for (const std::string& argument : arguments) {
        if (argument == quitArgument) {
            return {CommandKind::quit};
        }
    }
    return {CommandKind::run};
}

void main(std::span<const std::string> arguments) {
    // A background service outlives the terminal it may have been started from, and a closed
    // standard error makes a report fail rather than end the process.
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything else: from here on SIGTERM and SIGINT cannot kill this process.
    platform::Application& application = platform::Application::shared();
    const Command command = decideCommand(arguments);
    switch (command.kind) {
        case CommandKind::changeLoginItem:
            changeLoginItem(command.enableLoginItem);
        case CommandKind::quit:
            quitRunningInstances();
        case CommandKind::run:
            break;
    }
    // A second instance leaves without touching the feed or the login item. The first holds its
    // claim until it ends. Without a runtime directory there is no lock, and no container
    // either: start() says so.
    const auto lock = instanceLock();
    if (lock) {
        claimInstanceOrLeave(*lock);
    }
    // Before the first feed exists, so that whoever sees the feed also finds the helper.
    application.prohibitActivation();
    helper = std::make_shared<SensorsHelper>();
    helper->start();
#ifndef __APPLE__
    // macOS lists running applications itself; only a lock file can be taken away.
    if (lock) {
        // Scheduled right after the helper's own timer, so both fire on the same wake-up.
        const auto keeper = application.scheduledTimer(
            std::chrono::duration_cast<std::chrono::nanoseconds>(SensorsHelper::interval),
            [path = *lock] { keepInstance(path); });
        keeper->setTolerance(
            std::chrono::duration_cast<std::chrono::nanoseconds>(SensorsHelper::tolerance));
    }
#endif
    application.run();
    // Ended here, not by the global's destructor at exit, when every function-local static made
    // during the run is already gone.
    helper.reset();
}

}  // namespace orrelin::SensorsHelperMain
