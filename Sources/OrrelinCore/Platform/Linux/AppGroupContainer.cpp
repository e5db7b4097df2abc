/*
 * Joins a group name onto the user's base directory, checking the name first so that a bad one
 * never reaches the path.
 */
#include "OrrelinCore/Platform/AppGroupContainer.hpp"

#include "OrrelinCore/Platform/Linux/UserRuntimeDirectory.hpp"

namespace orrelin::platform {
namespace {

bool isPlainComponent(std::string_view name) {
    // The explicit length 2 keeps NUL in the searched set; without it the literal would end at
    // "/".
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

std::vector<std::string> entitledAppGroups() {
    return {};
}

std::optional<std::filesystem::path> appGroupContainer(std::string_view group) {
    if (!isPlainComponent(group)) {
        return std::nullopt;
    }
    const auto base = detail::userRuntimeDirectory();
    if (!base) {
        return std::nullopt;
    }
    return *base / group;
}

}  // namespace orrelin::platform
