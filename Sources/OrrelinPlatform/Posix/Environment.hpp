// The process environment, as the platform layer offers it to the rules above it. Every read of
// an environment variable in the programs goes through environmentValue, so that a test can put
// a made-up environment in place of the process's own without touching the real one (which
// other threads and child processes share).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin::platform {

// The value of an environment variable, or absent when it is not set (an empty value is
// present and empty). Reads the live environment on every call, or the source that a
// ScopedEnvironment put in its place. Safe from several threads while no ScopedEnvironment is
// made or destroyed.
[[nodiscard]] std::optional<std::string> environmentValue(std::string_view name);

// The value of an environment variable in the process environment itself, whatever source a
// ScopedEnvironment put in place (for a source that changes only some variables).
[[nodiscard]] std::optional<std::string> processEnvironmentValue(std::string_view name);

// Where environmentValue looks a name up: its value, or absent when it is not set.
using EnvironmentSource = std::function<std::optional<std::string>(std::string_view name)>;

// While it lives, environmentValue asks `source` instead of the process environment; the one it
// replaced comes back when it is destroyed. For tests: scopes nest, and must be made and
// destroyed on one thread while no other thread reads the environment.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(EnvironmentSource source);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    EnvironmentSource previous_;
};

}  // namespace orrelin::platform
