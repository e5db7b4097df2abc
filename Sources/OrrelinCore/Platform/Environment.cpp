// The process environment on every system: the C library's live environment. (On macOS,
// NSProcessInfo's environment dictionary would serve the same values, but as a copy made on
// each call; getenv reads the variable itself.)
#include "OrrelinCore/Platform/Environment.hpp"

#include <cstdlib>

namespace orrelin::platform {

std::optional<std::string> environmentValue(std::string_view name) {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) {
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace orrelin::platform
