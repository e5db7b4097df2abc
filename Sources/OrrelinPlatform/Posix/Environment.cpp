// The process environment on every system: the C library's live environment. (On macOS,
// NSProcessInfo's environment dictionary would serve the same values, but as a copy made on
// each call; getenv reads the variable itself.)
#include "OrrelinPlatform/Posix/Environment.hpp"

#include <cstdlib>
#include <utility>

namespace orrelin::platform {
namespace {

// Empty: the process environment.
EnvironmentSource& currentSource() {
    static EnvironmentSource source;
    return source;
}

}  // namespace

std::optional<std::string> environmentValue(std::string_view name) {
    if (const EnvironmentSource& source = currentSource()) {
        return source(name);
    }
    return processEnvironmentValue(name);
}

std::optional<std::string> processEnvironmentValue(std::string_view name) {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) {
        return std::string(value);
    }
    return std::nullopt;
}

ScopedEnvironment::ScopedEnvironment(EnvironmentSource source)
    : previous_(std::exchange(currentSource(), std::move(source))) {}

ScopedEnvironment::~ScopedEnvironment() {
    currentSource() = std::move(previous_);
}

}  // namespace orrelin::platform
