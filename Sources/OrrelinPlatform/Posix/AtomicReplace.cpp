// Temporary file, full write, rename; and the clean-up of temporary files a killed writer left.
#include "OrrelinPlatform/Posix/AtomicReplace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "OrrelinPlatform/Posix/Directory.hpp"

namespace orrelin::platform {
namespace {

// mkostemp replaces the six X's at the end of its pattern with letters and digits.
constexpr std::size_t temporarySuffixLength = 6;

std::filesystem::path directoryOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::string temporaryPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".";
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

std::optional<ReplaceError> replaceFileAtomically(const std::filesystem::path& target,
                                                  std::string_view contents,
                                                  ReplaceOptions options) {
    const std::filesystem::path directory = directoryOf(target);
    std::string temporary =
        (directory / (temporaryPrefix(target) + std::string(temporarySuffixLength, 'X'))).string();
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return ReplaceError{ReplaceError::Step::createTemporary, errno, directory, {}};
    }
    const auto abandon = [&](ReplaceError::Step step, int number, bool open) {
        if (open) {
            ::close(descriptor);
        }
        ::unlink(temporary.c_str());
        return ReplaceError{step, number, temporary, {}};
    };
    // Whatever the umask made of mkostemp's 0600, the file gets exactly the mode asked for.
    if (::fchmod(descriptor, options.mode) != 0) {
        return abandon(ReplaceError::Step::setMode, errno, true);
    }
    while (!contents.empty()) {
        const ssize_t written = ::write(descriptor, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon(ReplaceError::Step::write, errno, true);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    // On Linux the descriptor is released even when close reports EINTR; any other error (a
    // delayed write error on a network file system) means the contents may be lost.
    if (::close(descriptor) != 0 && errno != EINTR) {
        return abandon(ReplaceError::Step::write, errno, false);
    }
    if (options.refuseSpecialTarget) {
        if (auto refusal = whyNotReplaceable(target)) {
            ::unlink(temporary.c_str());
            return ReplaceError{ReplaceError::Step::refusedTarget, 0, target, std::move(*refusal)};
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        return abandon(ReplaceError::Step::rename, errno, false);
    }
    return std::nullopt;
}

std::optional<std::string> whyNotReplaceable(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        return std::nullopt;
    }
    return path.string() + " is " + std::string(kindOf(status.st_mode)) + ", not a regular file";
}

std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& target) noexcept {
    try {
        const std::string prefix = temporaryPrefix(target);
        const std::filesystem::path directory = directoryOf(target);
        const auto names = listDirectory(directory);
        if (!names) {
            return 0;
        }
        std::size_t removed = 0;
        for (const std::string& name : *names) {
            if (!isTemporaryName(name, prefix)) {
                continue;
            }
            const std::filesystem::path candidate = directory / name;
            struct stat status {};
            if (::lstat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                status.st_uid == ::geteuid() && ::unlink(candidate.c_str()) == 0) {
                ++removed;
            }
        }
        return removed;
    } catch (...) {
        return 0;  // allocation; the next start tries again
    }
}

}  // namespace orrelin::platform
