// Temporary file, full write, rename.
#include "OrrelinMonitor/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orrelin::monitor {
namespace {

// mkstemp replaces the six X's at the end of its pattern with letters and digits.
constexpr std::size_t temporarySuffixLength = 6;

std::filesystem::path directoryOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::string temporaryPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".";
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + temporarySuffixLength) {
        return false;
    }
    for (const char c : name.substr(prefix.size())) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

// What a file that is not a regular one is, in a few words.
std::string_view kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

}  // namespace

std::optional<std::string> whyNotReplaceable(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        return std::nullopt;
    }
    return path.string() + " is " + std::string(kindOf(status.st_mode)) + ", not a regular file";
}

std::optional<std::string> replaceFile(const std::filesystem::path& path,
                                       std::string_view contents) {
    const std::string target = "cannot write " + path.string() + ": ";
    const auto failure = [&](std::string_view what, const std::filesystem::path& where,
                             int number) {
        return target + std::string(what) + " " + where.string() + ": " + std::strerror(number);
    };
    const std::filesystem::path directory = directoryOf(path);
    std::string temporary =
        (directory / (temporaryPrefix(path) + std::string(temporarySuffixLength, 'X'))).string();
    // mkstemp creates the file exclusively with mode 0600; the collector may run as another user.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return failure("cannot create a temporary file in", directory, errno);
    }
    const auto abandon = [&](std::string_view what, const std::filesystem::path& where) {
        const int number = errno;
        close(descriptor);
        unlink(temporary.c_str());
        return failure(what, where, number);
    };
    if (fchmod(descriptor, 0644) != 0) {
        return abandon("cannot set the mode of", temporary);
    }
    while (!contents.empty()) {
        const ssize_t written = write(descriptor, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon("cannot write", temporary);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    if (close(descriptor) != 0) {
        const int number = errno;
        unlink(temporary.c_str());
        return failure("cannot write", temporary, number);
    }
    // Checked again on every frame: a device or FIFO put in the file's place since the start
    // would otherwise be replaced by the rename.
    if (const auto refused = whyNotReplaceable(path)) {
        unlink(temporary.c_str());
        return "cannot write " + *refused;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int number = errno;
        unlink(temporary.c_str());
        return failure("cannot rename", temporary, number);
    }
    return std::nullopt;
}

std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& path) noexcept {
    try {
        const std::string prefix = temporaryPrefix(path);
        std::size_t removed = 0;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(directoryOf(path), error), end;
             !error && entry != end; entry.increment(error)) {
            const std::filesystem::path& candidate = entry->path();
            struct stat status {};
            // Only this user's regular files by this exact pattern: a shared textfile folder
            // holds other writers' files, and nothing else in it is ever touched.
            if (isTemporaryName(candidate.filename().string(), prefix) &&
                ::lstat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                status.st_uid == ::geteuid() && ::unlink(candidate.c_str()) == 0) {
                ++removed;
            }
        }
        return removed;
    } catch (...) {
        return 0;  // allocation; the next run tries again
    }
}

}  // namespace orrelin::monitor
