#include "OrrelinSensors/SensorsHelperMain.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinSensors/Application.hpp"
#include "OrrelinSensors/Bundle.hpp"
#include "OrrelinSensors/InstanceKeeper.hpp"
#include "OrrelinSensors/LoginItem.hpp"
#include "OrrelinSensors/RunningApplications.hpp"
#include "OrrelinSensors/SensorsHelper.hpp"

namespace orrelin::SensorsHelperMain {
namespace {

constexpr std::string_view loginItemPrefix = "--login-item=";
constexpr std::string_view enableSuffix = "=on";
constexpr std::string_view quitArgument = "--quit";
constexpr std::string_view helpArgument = "--help";
constexpr std::string_view versionArgument = "--version";

// Kept to what a person starting the helper by hand needs; the manual page has the rest.
constexpr std::string_view usage =
    "Usage: OrrelinSensors [--quit | --login-item=on|off | --help | --version]\n"
    "\n"
    "Publishes the SMC temperatures and fans every 2 seconds as sensors.json in the shared\n"
    "container, for orrelin and the monitor application, until --quit, SIGTERM or SIGINT.\n"
    "Only one helper runs per user; a second one leaves at once.\n"
    "\n"
    "Options:\n"
    "  --quit              Stop the running helper and exit\n"
    "  --login-item=on     Start the helper at login; --login-item=off stops that\n"
    "  --help              Print this help and exit\n"
    "  --version           Print the version and exit\n"
    "\n"
    "Other arguments are ignored, since launchers add their own.\n";

// The running service. The only long-lived reference to it: the timer holds it weakly, so
// without this the ticks would do nothing.
std::shared_ptr<SensorsHelper> helper;

[[noreturn]] void printAndExit(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

[[noreturn]] void changeLoginItem(bool enable) {
    const Bundle bundle = mainBundle();
    const auto service = sensors::LoginItemService::mainAppService(bundle.identifier.value_or(""));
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
    return sensors::instanceLockFile(mainBundle().identifier.value_or(""));
}

[[noreturn]] void quitRunningInstances() {
    // The running helper is found by the lock it holds, not by its file: a copy started from
    // elsewhere and a helper whose executable an upgrade replaced are asked too.
    if (const auto lock = instanceLock()) {
        for (const auto& instance : sensors::runningInstances(*lock)) {
            sensors::terminate(instance);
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
    switch (sensors::claimInstance(lock, &why)) {
        case sensors::InstanceClaim::claimed:
            return;
        case sensors::InstanceClaim::heldByOther:
            std::exit(0);
        case sensors::InstanceClaim::unavailable:
            writeStandardError("Cannot use the instance lock " + lock.string() + ": " + why + "\n");
            std::exit(1);
    }
}

}  // namespace

Command decideCommand(std::span<const std::string> arguments) {
    for (const std::string_view request : {helpArgument, versionArgument}) {
        for (const std::string& argument : arguments) {
            if (argument == request) {
                return {request == helpArgument ? CommandKind::showHelp : CommandKind::showVersion};
            }
        }
    }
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
    sensors::Application& application = sensors::Application::shared();
    const Command command = decideCommand(arguments);
    switch (command.kind) {
        case CommandKind::showHelp:
            printAndExit(usage);
        case CommandKind::showVersion:
            printAndExit("OrrelinSensors " + mainBundle().shortVersion.value_or("dev") + "\n");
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
    if (lock) {
        sensors::keepInstanceWhileRunning(application, *lock);
    }
    application.run();
    // Ended here, not by the global's destructor at exit, when every function-local static made
    // during the run is already gone.
    helper.reset();
}

}  // namespace orrelin::SensorsHelperMain
