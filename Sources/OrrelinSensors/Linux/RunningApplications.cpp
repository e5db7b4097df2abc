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
    // O_NOFOLLOW: a symbolic link planted under the name is not followed to some other file.
    // O_NONBLOCK: a FIFO planted there does not keep the open waiting.
    const int descriptor = ::open(
        lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ELOOP) {
            return unavailable("it is a symbolic link");
        }
        return unavailable(error == EISDIR ? std::string("it is not a regular file")
                                           : std::system_category().message(error));
    }
    // Only a regular file of this user is the lock: another user's file (which root can open)
    // is a claim this user's helpers cannot rely on, and anything else cannot hold a record lock
    // that every helper sees.
    struct stat file {};
    if (::fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
        ::close(descriptor);
        return unavailable(S_ISREG(file.st_mode) ? "it belongs to another user"
                                                 : "it is not a regular file");
    }
    flock lock = wholeFile(F_WRLCK);
    if (::fcntl(descriptor, F_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EAGAIN || error == EACCES) {
            return InstanceClaim::heldByOther;
        }
        return unavailable(std::system_category().message(error));
    }
    HeldLock& held = heldLock();
    if (held.owner == getpid()) {
        ::close(held.descriptor);  // an earlier claim on another file; only one is kept
    }
    held = {getpid(), descriptor, file.st_dev, file.st_ino};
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
    // Read-only is enough to ask about a write lock; O_NOFOLLOW as when claiming.
    const int descriptor =
        ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        return {};
    }
    // F_GETLK describes a lock that would conflict with the one asked about: any lock held by
    // another process, with that process's identifier.
    flock lock = wholeFile(F_WRLCK);
    std::vector<RunningApplication> instances;
    if (::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK && lock.l_pid > 0) {
        instances.push_back({lock.l_pid});
    }
    ::close(descriptor);
    return instances;
}

bool terminate(const RunningApplication& application) {
    return kill(application.processIdentifier, SIGTERM) == 0;
}

}  // namespace orrelin::sensors
