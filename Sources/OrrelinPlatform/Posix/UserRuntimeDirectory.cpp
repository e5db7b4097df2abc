#include "OrrelinPlatform/Posix/UserRuntimeDirectory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "OrrelinPlatform/Posix/Environment.hpp"
#include "OrrelinPlatform/Posix/FolderTrust.hpp"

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

// Standard error takes the line as it can: a failed write (closed, full) is nothing to act on.
void sayOnce(const std::string& line) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) {
        return;
    }
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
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
    if (auto base = baseDirectory("XDG_RUNTIME_DIR")) {
        const std::string why = unusableRuntimeDirectory(*base);
        if (why.empty()) {
            return base;
        }
        sayOnce("Not using XDG_RUNTIME_DIR " + base->string() + ": " + why + "\n");
    }
    if (auto base = baseDirectory("XDG_CACHE_HOME")) {
        return base;
    }
    if (auto home = baseDirectory("HOME")) {
        return *home / ".cache";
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

std::string notOwnFolder(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "it cannot be examined";
    }
    if (S_ISLNK(status.st_mode)) {
        return "it is a symbolic link";
    }
    if (!S_ISDIR(status.st_mode)) {
        return "it is not a folder";
    }
    if (status.st_uid != ::geteuid()) {
        return "it belongs to another user";
    }
    return {};
}

}  // namespace orrelin::platform
