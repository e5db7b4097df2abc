// A helper installation for the process tests on Linux: the built executable, run in a private
// home, runtime and configuration directory. The container and the instance lock both sit in
// that runtime directory, so the test's helper never meets one of another test or of the
// developer, and the tests can run side by side.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace orrelin::testing {

class HelperInstallation {
public:
    explicit HelperInstallation(const std::filesystem::path& scratch)
        : executable_(ORRELIN_SENSORS_EXECUTABLE),
          feed_(scratch / "run" / "group.kelbo.orrelin" / "sensors.json") {
        std::filesystem::create_directories(scratch / "home");
        std::filesystem::create_directories(scratch / "run");
        environment_ = {
            {"HOME", (scratch / "home").string()},
            {"XDG_RUNTIME_DIR", (scratch / "run").string()},
            {"XDG_CONFIG_HOME", (scratch / "config").string()},
            {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
        };
        // A sanitized build keeps its settings.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                environment_[name] = value;
            }
        }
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
