#include "OrrelinCore/Platform/AppGroupContainer.hpp"

#include "OrrelinCore/Platform/Environment.hpp"

namespace orrelin::platform {
namespace {

bool isPlainComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The variable's value as a base directory, or absent when it is unset, empty or relative.
std::optional<std::filesystem::path> baseDirectory(std::string_view variable) {
    auto value = environmentValue(variable);
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*value));
}

}  // namespace

std::vector<std::string> entitledAppGroups() {
    return {};
}

std::optional<std::filesystem::path> appGroupContainer(std::string_view group) {
    if (!isPlainComponent(group)) {
        return std::nullopt;
    }
    auto base = baseDirectory("XDG_RUNTIME_DIR");
    if (!base) {
        base = baseDirectory("XDG_CACHE_HOME");
    }
    if (!base) {
        if (auto home = baseDirectory("HOME")) {
            base = *home / ".cache";
        }
    }
    if (!base) {
        return std::nullopt;
    }
    return *base / group;
}

}  // namespace orrelin::platform
