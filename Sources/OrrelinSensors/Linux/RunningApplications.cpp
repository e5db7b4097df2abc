// Running instances on Linux: a POSIX record lock on a per-user lock file, whose holder the
// kernel names (F_GETLK) and drops when the process ends.
#include "OrrelinSensors/RunningApplications.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "OrrelinPlatform/Posix/RegularFile.hpp"
#include "OrrelinPlatform/Posix/UserRuntimeDirectory.hpp"

namespace orrelin::sensors {
namespace {

namespace fs = std::filesystem;

// The lock this process holds. A POSIX record lock belongs to the process and is released as
// soon as the process closes any descriptor of the file, so the descriptor stays open for the
// process's life and this process never opens the file a second time (see runningInstances).
// A child forked afterwards inherits this record but not the lock, hence the owner's pid.
struct HeldLock {
    pid_t owner = 0;
    int descriptor = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

HeldLock& heldLock() {
    static HeldLock lock;
    return lock;
}

bool holdsLockOn(const fs::path& lockFile) {
    const HeldLock& held = heldLock();
    struct stat file {};
    return held.owner == getpid() && ::stat(lockFile.c_str(), &file) == 0 &&
           file.st_dev == held.device && file.st_ino == held.inode;
}

flock wholeFile(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however long the file grows
    return lock;
}

// The lock file is opened as a regular file of its own name, never through a link; the claim
// opens it for writing and creates it, private to the user, when it is missing.
platform::OpenOptions lockOpening(bool claiming) {
    platform::OpenOptions options;
    options.followSymbolicLink = false;
    options.writable = claiming;
    options.createPrivately = claiming;
    return options;
}

// Why the lock file could not be opened, in the words of a claim's reason.
std::string whyNotALock(const platform::FileError& error) {
    switch (error.kind) {
        case platform::FileError::Kind::symbolicLink:
            return "it is a symbolic link";
        case platform::FileError::Kind::systemError:
            // A folder under the name refuses writing with EISDIR.
            return error.error == EISDIR ? std::string("it is not a regular file")
                                         : std::system_category().message(error.error);
        case platform::FileError::Kind::directory:
        case platform::FileError::Kind::fifo:
        case platform::FileError::Kind::device:
        case platform::FileError::Kind::tooLarge:
            break;
    }
    return "it is not a regular file";
}

}  // namespace

std::optional<fs::path> instanceLockFile(std::string_view identifier) {
    if (identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto base = platform::userRuntimeDirectory();
    if (!base) {
        return std::nullopt;
    }
    return *base / (std::string(identifier) + ".lock");
}

InstanceClaim claimInstance(const fs::path& lockFile, std::string* reason) {
    if (holdsLockOn(lockFile)) {
        return InstanceClaim::claimed;
    }
    const auto unavailable = [&](std::string why) {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return InstanceClaim::unavailable;
    };
    std::error_code folderError;
    platform::createPrivateDirectories(lockFile.parent_path(), folderError);
    if (folderError) {
        return unavailable("cannot create its folder: " + folderError.message());
    }
    // Not following a symbolic link planted under the name to some other file, nor waiting on a
    // FIFO planted there: only a regular file can hold a record lock that every helper sees.
    auto opened = platform::openRegularFile(lockFile, lockOpening(true));
    if (const auto* error = std::get_if<platform::FileError>(&opened)) {
        return unavailable(whyNotALock(*error));
    }
    platform::OpenRegularFile& file = std::get<platform::OpenRegularFile>(opened);
    // Another user's file (which root can open) is a claim this user's helpers cannot rely on.
    if (file.status.st_uid != ::geteuid()) {
        return unavailable("it belongs to another user");
    }
    flock lock = wholeFile(F_WRLCK);
    if (::fcntl(file.descriptor.get(), F_SETLK, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            return InstanceClaim::heldByOther;
        }
        return unavailable(std::system_category().message(error));
    }
    HeldLock& held = heldLock();
    if (held.owner == getpid()) {
        ::close(held.descriptor);  // an earlier claim on another file; only one is kept
    }
    held = {getpid(), file.descriptor.release(), file.status.st_dev, file.status.st_ino};
    return InstanceClaim::claimed;
}

InstanceClaim claimInstance(const fs::path& lockFile) {
    return claimInstance(lockFile, nullptr);
}

std::vector<RunningApplication> runningInstances(const fs::path& lockFile) {
    if (holdsLockOn(lockFile)) {
        // Opening the file here and closing it again would release this process's own lock.
        return {{getpid()}};
    }
    // Read-only is enough to ask about a write lock; no link followed, as when claiming.
    const auto opened = platform::openRegularFile(lockFile, lockOpening(false));
    const auto* file = std::get_if<platform::OpenRegularFile>(&opened);
    if (file == nullptr) {
        return {};
    }
    // F_GETLK describes a lock that would conflict with the one asked about: any lock held by
    // another process, with that process's identifier.
    flock lock = wholeFile(F_WRLCK);
    std::vector<RunningApplication> instances;
    if (::fcntl(file->descriptor.get(), F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK &&
        lock.l_pid > 0) {
        instances.push_back({lock.l_pid});
    }
    return instances;
}

bool terminate(const RunningApplication& application) {
    return kill(application.processIdentifier, SIGTERM) == 0;
}

}  // namespace orrelin::sensors
