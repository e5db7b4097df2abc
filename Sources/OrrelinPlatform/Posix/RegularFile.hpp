// Opening a file that must be a regular one, and reading it whole up to a cap. Every file the
// programs read by a name that someone else may have chosen (a fixture root, a rules file, a key
// image, the feed in a shared folder, an autostart entry) goes through here, so that a FIFO
// without a writer, a device, a folder or an endless file planted under that name is refused at
// once with its own reason instead of holding the process in open() or read().
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

#include "OrrelinPlatform/Posix/FileDescriptor.hpp"

namespace orrelin::platform {

// Has the shape of pread(2); tests pass their own to make reads fail the way a removed device
// does (ENODEV) or a disk does (EIO) while the file stays open.
using ReadFunction = ssize_t (*)(int fd, void* buffer, std::size_t size, off_t offset);

// Why a file was not opened or read. `systemError` carries the errno of the failed call; every
// other kind is the file's own fault and carries no errno.
struct FileError {
    enum class Kind {
        systemError,   // open, fstat or read failed: see `error`
        directory,     // a folder stands under the name
        fifo,          // a FIFO (named pipe) or a socket
        device,        // a character or block device (/dev/null)
        symbolicLink,  // a symbolic link, where the caller asked for none
        tooLarge,      // more bytes than the caller's cap
    };

    Kind kind;
    int error = 0;

    [[nodiscard]] static FileError system(int number) { return {Kind::systemError, number}; }
    bool operator==(const FileError&) const = default;
};

struct OpenOptions {
    // Refuse a symbolic link in the last component of the path (O_NOFOLLOW) instead of opening
    // what it points to.
    bool followSymbolicLink = true;
    // Open for reading and writing (a kernel attribute that takes a value) instead of reading.
    bool writable = false;
    // Create the file, readable and writable by its owner alone (0600, less what the umask
    // takes), when nothing stands under the name (a lock file); an existing file is opened as it
    // is.
    bool createPrivately = false;
};

// A regular file, open, with what fstat said about it when it was opened.
struct OpenRegularFile {
    FileDescriptor descriptor;
    struct stat status {};
};

// Opens `path` without waiting (O_NONBLOCK, so a FIFO without a writer or a device that would
// block is refused at once) and with O_CLOEXEC and O_NOCTTY, and checks with fstat that it is a
// regular file; the descriptor is then switched back to blocking reads, so a slow driver is
// waited for as usual. The error names what stands there instead, or the errno of open or fstat.
[[nodiscard]] std::variant<OpenRegularFile, FileError> openRegularFile(
    const std::filesystem::path& path, OpenOptions options = {});

// What to do with a file longer than the cap.
enum class BeyondCap {
    refuse,    // the read fails with FileError::Kind::tooLarge
    keepStart  // the first `cap` bytes are the contents
};

// The whole contents of an open regular file, read from offset 0 with `read` (pread when null),
// retrying on EINTR. A file whose fstat size already exceeds the cap is refused without reading;
// files under /proc report no size, so the cap is also kept while reading. Allocates at most
// cap + 1 bytes, growing as it reads.
[[nodiscard]] std::variant<std::string, FileError> readWhole(
    const OpenRegularFile& file, std::size_t cap, BeyondCap beyondCap = BeyondCap::refuse,
    ReadFunction read = nullptr);

// openRegularFile and readWhole in one call, for a file read once.
[[nodiscard]] std::variant<std::string, FileError> readRegularFile(
    const std::filesystem::path& path, std::size_t cap, OpenOptions options = {},
    BeyondCap beyondCap = BeyondCap::refuse, ReadFunction read = nullptr);

}  // namespace orrelin::platform
