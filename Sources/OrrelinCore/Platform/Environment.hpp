// The process environment, as the platform layer offers it to the rules above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orrelin::platform {

// The value of an environment variable, or absent when it is not set (an empty value is
// present and empty). Reads the live environment on every call.
[[nodiscard]] std::optional<std::string> environmentValue(std::string_view name);

}  // namespace orrelin::platform
