// A helper installation for the process tests on macOS: the built OrrelinSensors.app, started
// from its bundle so that it runs with its Info.plist and its signed application group. The
// container is the user's real group container and a running helper is known by its bundle
// identifier, so a test cannot give its helper a private world: the tests run one at a time
// (the build marks them so), start from no feed, remove the feed they leave, and stay away from a
// machine where a helper of this user already runs rather than replace its feed.
//
// A started bundle registers itself as a login item, as an installed helper must; the tests
// unregister it again when they end, and before they start in case a killed run left it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinSensors/HelperProcessTimes.hpp"
#include "OrrelinSensors/RunningApplications.hpp"
#include "Support/ChildProcess.hpp"

extern "C" char** environ;

namespace orrelin::testing {

class HelperInstallation {
public:
    explicit HelperInstallation(const std::filesystem::path& scratch)
        : executable_(ORRELIN_SENSORS_EXECUTABLE), scratch_(scratch) {
        // The test program is not signed with the group, so it uses the group's plain name,
        // which is also the first (and only) group the helper's entitlements carry.
        if (const auto url = SensorFeedStore::url()) {
            feed_ = *url;
        }
        // The helper needs the session's environment (HOME, TMPDIR, the user) to find the
        // container and to meet the window server; only the SMC is simulated.
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text(*variable);
            const auto equals = text.find('=');
            if (equals != std::string::npos) {
                environment_[text.substr(0, equals)] = text.substr(equals + 1);
            }
        }
        environment_["ORRELIN_SMC_IMAGE"] = ORRELIN_EXAMPLE_IMAGE;
        reasonToSkip_ = findReasonToSkip();
        if (reasonToSkip_.empty()) {
            removeFeed();
            unregisterLoginItem();
        }
    }

    ~HelperInstallation() {
        if (reasonToSkip_.empty()) {
            removeFeed();
            unregisterLoginItem();
        }
    }

    HelperInstallation(const HelperInstallation&) = delete;
    HelperInstallation& operator=(const HelperInstallation&) = delete;

    [[nodiscard]] const std::filesystem::path& executable() const { return executable_; }
    [[nodiscard]] const std::map<std::string, std::string>& environment() const {
        return environment_;
    }
    [[nodiscard]] const std::filesystem::path& feed() const { return feed_; }

    // Why the tests must leave this machine alone; empty when they may run. Decided when the
    // installation is made, before the test starts a helper of its own.
    [[nodiscard]] const std::string& reasonToSkip() const { return reasonToSkip_; }

private:
    [[nodiscard]] std::string findReasonToSkip() const {
        const auto identity = sensors::instanceLockFile("kelbo.orrelin.sensors");
        if (identity && !sensors::runningInstances(*identity).empty()) {
            return "a sensor helper of this user is running; the tests would replace its feed";
        }
        return {};
    }

    void removeFeed() const {
        std::error_code ignored;
        std::filesystem::remove(feed_, ignored);
    }

    // The registration belongs to the bundle, so only the bundle can withdraw it: the helper's
    // own "--login-item=off". It fails, harmlessly, when nothing is registered.
    void unregisterLoginItem() {
        ChildProcess unregistering(executable_, {"--login-item=off"}, environment_,
                                   scratch_ / ("login-item-off-" + std::to_string(cleanups_++)));
        if (unregistering.started()) {
            unregistering.waitForExit(helperExitTime);
        }
    }

    std::filesystem::path executable_;
    std::filesystem::path scratch_;
    int cleanups_ = 0;
    std::filesystem::path feed_;
    std::map<std::string, std::string> environment_;
    std::string reasonToSkip_;
};

}  // namespace orrelin::testing
