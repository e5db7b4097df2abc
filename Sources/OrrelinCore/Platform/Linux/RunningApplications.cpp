// Running instances on Linux: a scan of the process table for the same executable file.
#include "OrrelinCore/Platform/RunningApplications.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

std::optional<pid_t> processIdentifier(const std::string& name) {
    pid_t value = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data(), end, value);
    if (name.empty() || error != std::errc{} || stop != end || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// The real user id from the "Uid:" line of a process's status file. Read with plain system
// calls: the scan runs at every start of the helper, which has no other use for streams.
std::optional<uid_t> realUser(const fs::path& status) {
    const int descriptor = ::open(status.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    // The Uid line comes within the first kilobyte or so; 4 KiB holds it with room to spare.
    char buffer[4096];
    std::size_t size = 0;
    for (ssize_t count; size < sizeof buffer &&
                        (count = ::read(descriptor, buffer + size, sizeof buffer - size)) != 0;) {
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        size += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    const std::string_view text(buffer, size);
    auto line = text.starts_with("Uid:") ? 0 : text.find("\nUid:");
    if (line == std::string_view::npos) {
        return std::nullopt;
    }
    if (line != 0) {
        ++line;  // past the line feed
    }
    // The first of the four ids (real, effective, saved, file system).
    const auto first = text.find_first_not_of(" \t", line + 4);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    uid_t value = 0;
    const auto [stop, error] =
        std::from_chars(text.data() + first, text.data() + text.size(), value);
    if (error != std::errc{} || stop == text.data() + first) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::vector<RunningApplication> runningInstances(const fs::path& procRoot, uid_t user) {
    // stat follows /proc/<pid>/exe to the file the process maps, even when that file has been
    // deleted or replaced since.
    struct stat own {};
    if (stat((procRoot / "self" / "exe").c_str(), &own) != 0) {
        return {};
    }
    std::vector<RunningApplication> instances;
    std::error_code error;
    for (fs::directory_iterator entry(procRoot, error), end; !error && entry != end;
         entry.increment(error)) {
        const auto pid = processIdentifier(entry->path().filename().string());
        if (!pid) {
            continue;
        }
        struct stat executable {};
        if (stat((entry->path() / "exe").c_str(), &executable) != 0 ||
            executable.st_dev != own.st_dev || executable.st_ino != own.st_ino) {
            continue;
        }
        if (realUser(entry->path() / "status") != user) {
            continue;
        }
        instances.push_back({*pid});
    }
    std::sort(instances.begin(), instances.end(), [](const auto& left, const auto& right) {
        return left.processIdentifier < right.processIdentifier;
    });
    return instances;
}

bool terminate(const RunningApplication& application) {
    return kill(application.processIdentifier, SIGTERM) == 0;
}

}  // namespace orrelin::platform
