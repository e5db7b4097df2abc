// A helper installation for the process tests on Linux: the built executable, run in a private
// home, runtime and configuration directory. The container and the instance lock both sit in
// that runtime directory, so the test's helper never meets one of another test or of the
// developer, and the tests can run side by side.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "Support/ChildProcess.hpp"

namespace orrelin::testing {

// The environment of a helper that lives in the given home, runtime and configuration
// directories and reads the example SMC image; a sanitized build keeps its settings.
inline std::map<std::string, std::string> helperEnvironment(const std::filesystem::path& home,
                                                            const std::filesystem::path& runtime,
                                                            const std::filesystem::path& config) {
    return withSanitizerSettings({
        {"HOME", home.string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"XDG_CONFIG_HOME", config.string()},
        {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
    });
}

class HelperInstallation {
public:
    explicit HelperInstallation(const std::filesystem::path& scratch)
        : executable_(ORRELIN_SENSORS_EXECUTABLE),
          feed_(scratch / "run" / "group.kelbo.orrelin" / "sensors.json") {
        std::filesystem::create_directories(scratch / "home");
        std::filesystem::create_directories(scratch / "run");
        environment_ = helperEnvironment(scratch / "home", scratch / "run", scratch / "config");
    }

    [[nodiscard]] const std::filesystem::path& executable() const { return executable_; }
    [[nodiscard]] const std::map<std::string, std::string>& environment() const {
        return environment_;
    }
    [[nodiscard]] const std::filesystem::path& feed() const { return feed_; }
    // Why the tests must leave this machine alone; empty when they may run.
    [[nodiscard]] std::string reasonToSkip() const { return {}; }

private:
    std::filesystem::path executable_;
    std::filesystem::path feed_;
    std::map<std::string, std::string> environment_;
};

}  // namespace orrelin::testing
