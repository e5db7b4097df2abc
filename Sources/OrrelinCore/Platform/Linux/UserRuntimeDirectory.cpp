#include "OrrelinCore/Platform/Linux/UserRuntimeDirectory.hpp"

#include <string_view>
#include <utility>

#include "OrrelinCore/Platform/Environment.hpp"

namespace orrelin::platform::detail {
namespace {

// The variable's value as a base directory, or absent when it is unset, empty or relative.
std::optional<std::filesystem::path> baseDirectory(std::string_view variable) {
    auto value = environmentValue(variable);
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*value));
}

}  // namespace

std::optional<std::filesystem::path> userRuntimeDirectory() {
    if (auto base = baseDirectory("XDG_RUNTIME_DIR")) {
        return base;
    }
    if (auto base = baseDirectory("XDG_CACHE_HOME")) {
        return base;
    }
    if (auto home = baseDirectory("HOME")) {
        return *home / ".cache";
    }
    return std::nullopt;
}

}  // namespace orrelin::platform::detail
