/*
 * Looks a variable up with getenv, through a copy of the name because a string_view need not end
 * in NUL.
 */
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
