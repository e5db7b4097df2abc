// The folder rules, and the walk down a path one folder at a time with openat(2) and
// O_NOFOLLOW, so that what was checked is what is opened. Facts: docs/platform/linux.md#folders.
#include "OrrelinPlatform/Posix/FolderTrust.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

namespace orrelin::platform {
namespace {

constexpr int largestLinkCount = 40;
// The longest link target read; a longer one is refused (PATH_MAX is 4096 on Linux, 1024 on
// macOS).
constexpr std::size_t longestLinkTarget = 4096;

bool trustedOwner(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// The components of `path` in order, "." and empty ones left out.
std::deque<std::string> componentsOf(std::string_view path) {
    std::deque<std::string> components;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return components;
}

FileDescriptor openFolderAt(int at, const char* name, int flags) {
    return FileDescriptor(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
}

}  // namespace

std::string whyNotWritable(int folder) {
    // AT_EACCESS: the effective ids decide, as they do for the writes that follow.
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0) {
        return {};
    }
    return std::strerror(errno);
}

std::string whyUntrusted(const struct stat& status, FolderRule rule) {
    if (!S_ISDIR(status.st_mode)) {
        return "it is not a folder";
    }
    if (status.st_uid != ::geteuid() && !(rule.rootMayOwn && status.st_uid == 0)) {
        return "it belongs to another user";
    }
    const bool sticky = (status.st_mode & S_ISVTX) != 0;
    if ((status.st_mode & S_IWOTH) != 0 && !(rule.stickyMayBeShared && sticky)) {
        return "others can write to it";
    }
    if ((status.st_mode & S_IWGRP) != 0 && !rule.groupMayWrite &&
        !(rule.stickyMayBeShared && sticky)) {
        return "others can write to it";
    }
    return {};
}

std::string whyNotPrivateFolder(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "it cannot be examined";
    }
    if (S_ISLNK(status.st_mode)) {
        return "it is a symbolic link";
    }
    return whyUntrusted(status, privateFolder);
}

bool othersCanChange(const struct stat& folder, const struct stat& entry) {
    if (!trustedOwner(folder.st_uid)) {
        return true;
    }
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        return false;
    }
    // Shared: a sticky folder lets only an entry's owner (and the folder's, and root) change it.
    return (folder.st_mode & S_ISVTX) == 0 || !trustedOwner(entry.st_uid);
}

OpenedFolder openTrustedFolder(const std::filesystem::path& path, FolderRule rule) {
    const std::string text = path.string();
    const auto refuse = [&](const std::string& why) -> OpenedFolder {
        return text + " cannot be written safely: " + why;
    };
    std::deque<std::string> left = componentsOf(text);
    FileDescriptor current = openFolderAt(AT_FDCWD, text.starts_with('/') ? "/" : ".", 0);
    if (current.get() < 0) {
        return refuse(std::strerror(errno));
    }
    int links = 0;
    while (!left.empty()) {
        const std::string name = std::move(left.front());
        left.pop_front();
        struct stat folder {};
        struct stat entry {};
        if (::fstat(current.get(), &folder) != 0 ||
            ::fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            return refuse(std::strerror(errno));
        }
        if (S_ISLNK(entry.st_mode)) {
            if (othersCanChange(folder, entry)) {
                return refuse("the symbolic link " + name +
                              " lies in a folder that another user can change");
            }
            if (++links > largestLinkCount) {
                return refuse(std::strerror(ELOOP));
            }
            std::string target(longestLinkTarget, '\0');
            const ssize_t length =
                ::readlinkat(current.get(), name.c_str(), target.data(), target.size());
            if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
                return refuse("the symbolic link " + name + " cannot be read");
            }
            target.resize(static_cast<std::size_t>(length));
            std::deque<std::string> through = componentsOf(target);
            left.insert(left.begin(), through.begin(), through.end());
            if (target.starts_with('/')) {
                current = openFolderAt(AT_FDCWD, "/", 0);
                if (current.get() < 0) {
                    return refuse(std::strerror(errno));
                }
            }
            continue;
        }
        // O_NOFOLLOW: a link put here since the fstatat above is refused, not followed. A folder
        // that another user put in the place of one could only be one that user may write to
        // already (moving a folder takes write access to it); the folder the walk ends in is
        // judged by `rule` below.
        FileDescriptor next = openFolderAt(current.get(), name.c_str(), O_NOFOLLOW);
        if (next.get() < 0) {
            return refuse(errno == ELOOP ? "a folder on its path was swapped for a link"
                                         : std::strerror(errno));
        }
        current = std::move(next);
    }
    struct stat reached {};
    if (::fstat(current.get(), &reached) != 0) {
        return refuse(std::strerror(errno));
    }
    if (const std::string why = whyUntrusted(reached, rule); !why.empty()) {
        return refuse(why);
    }
    return current;
}

}  // namespace orrelin::platform
