#include "OrrelinSensors/SensorsHelperMain.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "OrrelinCore/Platform/Application.hpp"
#include "OrrelinCore/Platform/LoginItem.hpp"
#include "OrrelinCore/Platform/RunningApplications.hpp"
#include "OrrelinSensors/Bundle.hpp"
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

[[noreturn]] void quitRunningInstances() {
    // The list holds this process too. Its own request is absorbed: the termination signals are
    // blocked, and a process that never runs the loop drops them at exit.
    for (const auto& instance : platform::runningInstances()) {
        platform::terminate(instance);
    }
    std::exit(0);
}

bool anotherInstanceRuns() {
    const pid_t self = getpid();
    for (const auto& instance : platform::runningInstances()) {
        if (instance.processIdentifier != self) {
            return true;
        }
    }
    return false;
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
    // A second instance leaves without touching the feed or the login item.
    if (anotherInstanceRuns()) {
        std::exit(0);
    }
    // Linux has no Dock or menu bar to keep the helper out of: there is no activation policy.
    helper = std::make_shared<SensorsHelper>();
    helper->start();
    application.run();
}

}  // namespace orrelin::SensorsHelperMain
