#include "OrrelinPlatform/Posix/UserRuntimeDirectory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "OrrelinPlatform/Posix/Environment.hpp"
#include "OrrelinPlatform/Posix/FolderTrust.hpp"
#include "OrrelinPlatform/Posix/StandardError.hpp"

namespace orrelin::platform {
namespace {

// The variable's value as a base directory, or absent when it is unset, empty or relative.
std::optional<std::filesystem::path> baseDirectory(std::string_view variable) {
    auto value = environmentValue(variable);
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*value));
}

// Each of the candidate folders is spoken of once per process: `candidate` is its index.
void sayOnce(std::size_t candidate, const std::string& line) {
    static std::atomic<unsigned> said{0};
    const unsigned bit = 1u << candidate;
    if ((said.fetch_or(bit) & bit) != 0) {
        return;
    }
    writeStandardError(line);
}

// A home folder that does not exist (HOME=/nonexistent, as system accounts have) is no place
// for a cache folder: making one there would make the home folder itself.
bool isFolder(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string unusableRuntimeDirectory(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? std::string() : "it cannot be examined";
    }
    return whyUntrusted(status, privateFolder);
}

std::optional<std::filesystem::path> userRuntimeDirectory() {
    // Every folder tried gets the same checks: the cache folders are where the feed and the lock
    // go when there is no runtime directory, and another user who can write there could plant
    // either.
    struct Candidate {
        std::string name;  // as the line names it
        std::optional<std::filesystem::path> path;
    };
    const std::optional<std::filesystem::path> home = baseDirectory("HOME");
    const Candidate candidates[] = {
        {"XDG_RUNTIME_DIR", baseDirectory("XDG_RUNTIME_DIR")},
        {"XDG_CACHE_HOME", baseDirectory("XDG_CACHE_HOME")},
        {"the cache folder",
         home && isFolder(*home) ? std::optional(*home / ".cache") : std::nullopt},
    };
    for (std::size_t index = 0; index < std::size(candidates); ++index) {
        const Candidate& candidate = candidates[index];
        if (!candidate.path) {
            continue;
        }
        const std::string why = unusableRuntimeDirectory(*candidate.path);
        if (!why.empty()) {
            sayOnce(index, "Not using " + candidate.name + " " + candidate.path->string() + ": " +
                               why + "\n");
            continue;
        }
        return candidate.path;
    }
    return std::nullopt;
}

void createPrivateDirectories(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    // The missing folders, deepest first; the loop stops at the first one that exists.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
        struct stat status {};
        if (::stat(at.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                error = std::make_error_code(std::errc::not_a_directory);
                return;
            }
            break;
        }
        if (errno != ENOENT) {
            error = std::error_code(errno, std::generic_category());
            return;
        }
        missing.push_back(at);
        if (at == at.parent_path()) {
            break;
        }
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (::mkdir(folder->c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;  // made at the same moment by another process; judged by its user
            }
            error = std::error_code(errno, std::generic_category());
            return;
        }
        // mkdir's mode passes through the umask, which may take the owner's own bits away.
        if (::chmod(folder->c_str(), 0700) != 0) {
            error = std::error_code(errno, std::generic_category());
            return;
        }
    }
}

}  // namespace orrelin::platform
