// The running instances of an application and the request that ends one. On Linux an
// application is known by what it is, not by the file it was started from: a running instance
// holds a write lock on a lock file named after the application's identifier in the user's
// runtime directory for the whole life of its process. A copy of the executable started from
// elsewhere, or a process whose file an upgrade has since replaced, holds the same lock, and the
// kernel drops the lock when the process ends, however it ends (a SIGKILL included), so no stale
// claim survives a crash.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrelin::sensors {

struct RunningApplication {
    pid_t processIdentifier = 0;

    bool operator==(const RunningApplication&) const = default;
};

// The lock file of the application `identifier`: "<identifier>.lock" in the user's runtime
// directory ($XDG_RUNTIME_DIR, else $XDG_CACHE_HOME, else $HOME/.cache: the directory that holds
// the application-group container too, so that the helpers that would write one feed meet at
// one lock). A variable that is unset, empty or relative is passed over. Absent when none is
// usable or when the identifier contains '/' or NUL. Reads the live environment; creates
// nothing.
[[nodiscard]] std::optional<std::filesystem::path> instanceLockFile(std::string_view identifier);

// How claiming the identity went.
enum class InstanceClaim {
    claimed,      // this process holds the lock now, for the rest of its life
    heldByOther,  // another process holds it: an instance is already running
    unavailable,  // the lock file cannot be created or locked (no directory, no permission), or
                  // is not a regular file of this user (a folder, a symbolic link, a FIFO,
                  // another user's file)
};

// Makes this process the running instance behind `lockFile`: creates the file (mode 0600,
// without following a symbolic link planted there, with missing parent directories private to
// the user) and takes a write lock on it without waiting. The lock is kept until the process
// ends; a further call for the same file in the same process reports claimed again at the cost
// of one stat. When the name no longer leads to the file this process locked (it was removed or
// replaced), a further call claims the file now there, and gives up the old one once it holds
// the new. Taking the lock is atomic, so of two instances started at the same moment exactly one
// claims it. Main thread.
[[nodiscard]] InstanceClaim claimInstance(const std::filesystem::path& lockFile);

// The same, and when the result is unavailable, `reason` receives a short description ("it is a
// symbolic link"). macOS lists running applications itself and is never unavailable.
[[nodiscard]] InstanceClaim claimInstance(const std::filesystem::path& lockFile,
                                          std::string* reason);

// The running instances behind `lockFile`, this process included when it holds the lock: the
// process that holds the lock, if any (a lock file with no holder is left over from an instance
// that has ended). Empty when the file does not exist or cannot be opened. Never disturbs a lock
// this process holds.
[[nodiscard]] std::vector<RunningApplication> runningInstances(
    const std::filesystem::path& lockFile);

// Asks the application to quit (SIGTERM). True when the request was delivered; the process may
// still ignore or absorb it.
bool terminate(const RunningApplication& application);

}  // namespace orrelin::sensors
