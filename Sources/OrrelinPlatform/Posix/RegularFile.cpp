// The one non-blocking open of a regular file and the one capped read of it.
#include "OrrelinPlatform/Posix/RegularFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

namespace orrelin::platform {
namespace {

FileError::Kind kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return FileError::Kind::directory;
    }
    if (S_ISLNK(mode)) {
        return FileError::Kind::symbolicLink;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return FileError::Kind::device;
    }
    return FileError::Kind::fifo;  // a FIFO, or a socket
}

}  // namespace

std::variant<OpenRegularFile, FileError> openRegularFile(const std::filesystem::path& path,
                                                         OpenOptions options) {
    // O_NONBLOCK: a FIFO or a device planted where a file should be must not hold the open until
    // a writer comes (and the process with it, signals included); it is refused below.
    int flags = (options.writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!options.followSymbolicLink) {
        flags |= O_NOFOLLOW;
    }
    if (options.createPrivately) {
        flags |= O_CREAT;
    }
    OpenRegularFile file;
    file.descriptor = FileDescriptor(::open(path.c_str(), flags, 0600));
    if (file.descriptor.get() < 0) {
        const int number = errno;
        // O_NOFOLLOW makes open fail with ELOOP on a link; say so rather than "too many levels".
        if (number == ELOOP && !options.followSymbolicLink) {
            struct stat status {};
            if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
                return FileError{FileError::Kind::symbolicLink};
            }
        }
        return FileError::system(number);
    }
    if (::fstat(file.descriptor.get(), &file.status) != 0) {
        return FileError::system(errno);
    }
    if (!S_ISREG(file.status.st_mode)) {
        return FileError{kindOf(file.status.st_mode)};
    }
    // Reads of a regular file wait for its driver as usual.
    ::fcntl(file.descriptor.get(), F_SETFL, ::fcntl(file.descriptor.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

std::variant<std::string, FileError> readWhole(const OpenRegularFile& file, std::size_t cap,
                                               BeyondCap beyondCap, ReadFunction read) {
    if (read == nullptr) {
        read = &::pread;
    }
    if (beyondCap == BeyondCap::refuse && file.status.st_size > 0 &&
        static_cast<std::uintmax_t>(file.status.st_size) > cap) {
        return FileError{FileError::Kind::tooLarge};
    }
    // One byte past the cap tells a file of exactly `cap` bytes from a longer one.
    const std::size_t limit =
        beyondCap == BeyondCap::refuse && cap < std::numeric_limits<std::size_t>::max() ? cap + 1
                                                                                        : cap;
    std::string contents;
    std::size_t filled = 0;
    for (;;) {
        if (filled == contents.size()) {
            if (filled == limit) {
                break;
            }
            const std::size_t grown = std::max<std::size_t>(
                {contents.size() * 2, 4096, static_cast<std::size_t>(file.status.st_size) + 1});
            contents.resize(std::min(grown, limit));
        }
        const ssize_t count = read(file.descriptor.get(), contents.data() + filled,
                                   contents.size() - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return FileError::system(errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (beyondCap == BeyondCap::refuse && filled > cap) {
        return FileError{FileError::Kind::tooLarge};
    }
    contents.resize(filled);
    return contents;
}

std::variant<std::string, FileError> readRegularFile(const std::filesystem::path& path,
                                                     std::size_t cap, OpenOptions options,
                                                     BeyondCap beyondCap, ReadFunction read) {
    auto opened = openRegularFile(path, options);
    if (auto* error = std::get_if<FileError>(&opened)) {
        return *error;
    }
    return readWhole(std::get<OpenRegularFile>(opened), cap, beyondCap, read);
}

}  // namespace orrelin::platform
