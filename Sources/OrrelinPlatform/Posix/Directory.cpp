// The standard library's folder iteration in its non-throwing form.
#include "OrrelinPlatform/Posix/Directory.hpp"

#include <system_error>

namespace orrelin::platform {

std::optional<std::vector<std::string>> listDirectory(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // Both the open and each increment report failure through `error`, so either one ends the
    // loop.
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    // Names gathered before a failed step are dropped, not returned as a partial list.
    if (error) {
        return std::nullopt;
    }
    return names;
}

}  // namespace orrelin::platform
