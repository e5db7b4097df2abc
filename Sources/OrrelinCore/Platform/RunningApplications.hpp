// The running instances of an application and the request that ends one. On Linux an
// application is known by its executable file: its instances are the processes of the same user
// that run that very file.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace orrelin::platform {

struct RunningApplication {
    pid_t processIdentifier = 0;

    bool operator==(const RunningApplication&) const = default;
};

// The processes whose real user is `user` and whose executable is the same file (device and
// inode) as the one this process runs, this process included, in ascending process-identifier
// order. The file is compared rather than its name because the name of a replaced or deleted
// binary reads with " (deleted)". Processes that cannot be inspected (another user's, gone
// during the scan) are skipped; empty when `procRoot` does not describe this process.
// `procRoot` is the process table to scan ("/proc"; tests give a fixture tree whose "self" entry
// stands for this process).
[[nodiscard]] std::vector<RunningApplication> runningInstances(
    const std::filesystem::path& procRoot = "/proc", uid_t user = getuid());

// Asks the application to quit (SIGTERM). True when the request was delivered; the process may
// still ignore or absorb it.
bool terminate(const RunningApplication& application);

}  // namespace orrelin::platform
