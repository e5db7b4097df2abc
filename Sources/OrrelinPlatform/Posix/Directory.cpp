// opendir and readdir: no exception, and no stat of each entry that a folder listing by
// std::filesystem would not need either.
#include "OrrelinPlatform/Posix/Directory.hpp"

#include <dirent.h>

#include <cerrno>
#include <string_view>

namespace orrelin::platform {

std::optional<std::vector<std::string>> listDirectory(const std::filesystem::path& directory) {
    DIR* stream = ::opendir(directory.c_str());
    if (stream == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        return std::nullopt;
    }
    return names;
}

}  // namespace orrelin::platform
