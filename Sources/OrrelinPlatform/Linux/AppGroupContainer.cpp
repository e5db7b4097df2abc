/*
 * Maps a group name to a folder under the user's runtime directory and vets that folder with
 * whyNotPrivateFolder, both when preparing it and when reading from it. Computing the path creates
 * nothing; prepareContainer does that.
 */
#include "OrrelinPlatform/AppGroupContainer.hpp"

#include <unistd.h>

#include <system_error>

#include "OrrelinPlatform/Posix/FolderTrust.hpp"
#include "OrrelinPlatform/Posix/UserRuntimeDirectory.hpp"

namespace orrelin::platform {
namespace {

bool isPlainComponent(std::string_view name) {
    // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it
    // and match only the slash.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

std::vector<std::string> entitledAppGroups() {
    return {};
}

std::optional<std::filesystem::path> appGroupContainer(std::string_view group) {
    // Joining an absolute name would replace the base, and ".." would climb out of it.
    if (!isPlainComponent(group)) {
        return std::nullopt;
    }
    const auto base = platform::userRuntimeDirectory();
    if (!base) {
        return std::nullopt;
    }
    return *base / group;
}

// Returns the reason for failure, so an empty optional means success.
std::optional<std::string> prepareContainer(const std::filesystem::path& directory) {
    std::error_code error;
    platform::createPrivateDirectories(directory, error);
    if (error) {
        return "cannot create the directory: " + error.message();
    }
    // A container planted as a symbolic link, someone else's folder, or one others can write,
    // would take the feed wherever its owner wants it.
    if (const std::string why = platform::whyNotPrivateFolder(directory); !why.empty()) {
        return "the directory is not a private folder: " + why;
    }
    return std::nullopt;
}

bool containerIsReadersOwn(const std::filesystem::path& directory) {
    return platform::whyNotPrivateFolder(directory).empty();
}

bool fileIsReadersOwn(uid_t fileOwner) {
    return fileOwner == ::geteuid();
}

mode_t containerFileMode() {
    return 0600;
}

}  // namespace orrelin::platform
