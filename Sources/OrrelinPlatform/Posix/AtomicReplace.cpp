// Temporary file, full write, rename; and the clean-up of temporary files a killed writer left.
#include "OrrelinPlatform/Posix/AtomicReplace.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "OrrelinPlatform/Posix/RegularFile.hpp"

namespace orrelin::platform {
namespace {

// mkostemp would replace six X's with letters and digits; these names have as many.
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

// A fresh temporary name: the prefix and six letters or digits, as mkostemp(3) makes them (it
// has no form relative to a folder descriptor, so this is its loop, done with openat).
std::string temporaryName(const std::string& prefix) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name = prefix;
    for (std::size_t i = 0; i < temporarySuffixLength; ++i) {
        name += alphabet[pick(generator)];
    }
    return name;
}

// The folder of `target`, opened for the calls relative to it; -1 with errno on failure.
FileDescriptor openFolderOf(const std::filesystem::path& target) {
    return FileDescriptor(
        ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

std::string describeReplaceError(const ReplaceError& failure, bool namingWhere) {
    using Step = ReplaceError::Step;
    struct Words {
        std::string_view alone;
        std::string_view beforeWhere;
    };
    Words words;
    switch (failure.step) {
        case Step::createTemporary:
            words = {"cannot create a temporary file", "cannot create a temporary file in"};
            break;
        case Step::setMode:
            words = {"cannot set the file's mode", "cannot set the mode of"};
            break;
        case Step::write:
            words = {"cannot write the file", "cannot write"};
            break;
        case Step::refusedTarget:
            return failure.refusal;
        case Step::rename:
            words = {"cannot replace the file", "cannot rename"};
            break;
    }
    std::string text = namingWhere ? std::string(words.beforeWhere) + " " + failure.where.string()
                                   : std::string(words.alone);
    return text + ": " + std::strerror(failure.error);
}

std::optional<ReplaceError> replaceFileAtomically(int folder, const std::filesystem::path& target,
                                                  std::string_view contents,
                                                  ReplaceOptions options) {
    const std::filesystem::path directory = directoryOf(target);
    const std::string name = target.filename().string();
    std::string temporary;
    int descriptor = -1;
    // O_EXCL with O_NOFOLLOW: neither an existing file nor a link is ever opened.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = temporaryName(temporaryPrefix(target));
        descriptor = ::openat(folder, temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        return ReplaceError{ReplaceError::Step::createTemporary, errno, directory, {}};
    }
    const std::filesystem::path shownTemporary = directory / temporary;
    const auto abandon = [&](ReplaceError::Step step, int number, bool open) {
        if (open) {
            ::close(descriptor);
        }
        ::unlinkat(folder, temporary.c_str(), 0);
        return ReplaceError{step, number, shownTemporary, {}};
    };
    // Whatever the umask made of 0600, the file gets exactly the mode asked for.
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
        if (auto refusal = whyNotReplaceable(folder, target)) {
            ::unlinkat(folder, temporary.c_str(), 0);
            return ReplaceError{ReplaceError::Step::refusedTarget, 0, target, std::move(*refusal)};
        }
    }
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        return abandon(ReplaceError::Step::rename, errno, false);
    }
    return std::nullopt;
}

std::optional<ReplaceError> replaceFileAtomically(const std::filesystem::path& target,
                                                  std::string_view contents,
                                                  ReplaceOptions options) {
    const FileDescriptor folder = openFolderOf(target);
    if (folder.get() < 0) {
        return ReplaceError{ReplaceError::Step::createTemporary, errno, directoryOf(target), {}};
    }
    return replaceFileAtomically(folder.get(), target, contents, options);
}

std::optional<std::string> whyNotReplaceable(int folder, const std::filesystem::path& path) {
    struct stat status {};
    if (::fstatat(folder, path.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        return std::nullopt;
    }
    return path.string() + " is " + std::string(kindOf(status.st_mode)) + ", not a regular file";
}

std::optional<std::string> whyNotReplaceable(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        return std::nullopt;
    }
    return path.string() + " is " + std::string(kindOf(status.st_mode)) + ", not a regular file";
}

std::size_t removeLeftoverTemporaryFiles(int folder, const std::filesystem::path& target) noexcept {
    try {
        const std::string prefix = temporaryPrefix(target);
        // The listing reads a copy of the descriptor, which closedir closes.
        const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (listing == nullptr) {
            if (copy >= 0) {
                ::close(copy);
            }
            return 0;
        }
        ::rewinddir(listing);
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing)) {
            if (isTemporaryName(entry->d_name, prefix)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(listing);
        std::size_t removed = 0;
        for (const std::string& name : names) {
            struct stat status {};
            if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                ::unlinkat(folder, name.c_str(), 0) == 0) {
                ++removed;
            }
        }
        return removed;
    } catch (...) {
        return 0;  // allocation; the next start tries again
    }
}

std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& target) noexcept {
    const FileDescriptor folder = openFolderOf(target);
    if (folder.get() < 0) {
        return 0;
    }
    return removeLeftoverTemporaryFiles(folder.get(), target);
}

}  // namespace orrelin::platform
