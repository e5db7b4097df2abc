// Listing a folder's entries by name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orrelin::platform {

// The names of the entries of `directory` ("." and ".." left out), in the order the file system
// hands them out; absent when it cannot be opened or read to the end (not there, not a folder,
// no permission). Follows a symbolic link given as `directory`. Allocates.
[[nodiscard]] std::optional<std::vector<std::string>> listDirectory(
    const std::filesystem::path& directory);

}  // namespace orrelin::platform
