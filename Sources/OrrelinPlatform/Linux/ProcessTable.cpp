// The process table of Linux: /proc/stat's and /proc/loadavg's task counts, and per process
// /proc/<pid>/stat, /proc/<pid>/statm and the owner of /proc/<pid>, all read relative to one
// descriptor of <root>/proc that stays open.
// Facts: docs/platform/linux.md#processes.
#include "OrrelinPlatform/Linux/ProcessTable.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "OrrelinPlatform/Linux/ProcLoadavg.hpp"
#include "OrrelinPlatform/Linux/ProcPidStat.hpp"
#include "OrrelinPlatform/Linux/ProcStat.hpp"
#include "OrrelinPlatform/SystemRoot.hpp"
#include "OrrelinPlatform/Posix/FileDescriptor.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"

namespace orrelin::platform {
namespace {

// A pid as /proc names its folder: digits only, no leading zero, below 2^31.
std::optional<std::int32_t> pidOfName(std::string_view name) {
    if (name.empty() || name.front() < '1' || name.front() > '9') {
        return std::nullopt;
    }
    std::int32_t pid = 0;
    const auto [at, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || at != name.data() + name.size()) {
        return std::nullopt;
    }
    return pid;
}

// Reads a small per-process file relative to the /proc descriptor into `buffer`; the bytes read,
// or absent when it cannot be opened or read (the process has exited, hidepid hides it) or
// fills the buffer (no such file of the kernel's is that long).
std::optional<std::string_view> readSmall(int procDescriptor, const char* path,
                                          std::span<char> buffer) {
    const FileDescriptor file(openat(procDescriptor, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0) {
        return std::nullopt;
    }
    const ssize_t count = pread(file.get(), buffer.data(), buffer.size(), 0);
    if (count < 0 || static_cast<std::size_t>(count) >= buffer.size()) {
        return std::nullopt;
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(count));
}

class LinuxProcessTable final : public ProcessTable {
public:
    explicit LinuxProcessTable(const std::filesystem::path& root)
        : procPath_(root / "proc"),
          stat_(root / "proc/stat", 16384),
          loadavg_(root / "proc/loadavg", 256),
          ticksPerSecond_(sysconf(_SC_CLK_TCK)),
          pageSize_(sysconf(_SC_PAGESIZE)) {}

    // /proc/loadavg alone, a few dozen bytes: its "running/total" are the kernel's nr_running
    // (what /proc/stat's procs_running says) and its thread count. No process count: Linux keeps
    // none but the folders of /proc, and listing them costs more than the rest of a steady
    // sample; no blocked count: that is in /proc/stat, which the host statistics read anyway.
    ProcessCountValues counts() override {
        ProcessCountValues values;
        if (const auto text = loadavg_.readWhole()) {
            const auto tasks = detail::parseLoadavgTasks(*text);
            if (tasks) {
                values.running = tasks->running;
                values.threads = tasks->total;
            }
        }
        return values;
    }

    bool list(std::vector<ProcessRecord>& records) override {
        if (!listPids()) {
            records.clear();
            return false;
        }
        if (!bootTime_) {
            if (const auto text = stat_.readWhole()) {
                bootTime_ = detail::parseProcStatTasks(*text).bootTime;
            }
        }
        std::size_t kept = 0;
        for (const std::int32_t pid : pids_) {
            if (kept == records.size()) {
                records.emplace_back();
            }
            if (read(pid, records[kept])) {
                ++kept;
            }
        }
        records.resize(kept);
        return true;
    }

    std::optional<std::string> userName(std::uint32_t uid) override {
        passwd entry{};
        passwd* found = nullptr;
        std::array<char, 4096> buffer{};
        if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
            !found->pw_name) {
            return std::nullopt;
        }
        return std::string(found->pw_name);
    }

private:
    // Refills pids_ with the numeric folders of /proc (a link or file of that name is no
    // process), reading the directory afresh through the kept descriptor.
    bool listPids() {
        if (proc_.get() < 0) {
            proc_ = FileDescriptor(open(procPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (proc_.get() < 0) {
                return false;
            }
        }
        if (lseek(proc_.get(), 0, SEEK_SET) != 0) {
            return false;
        }
        pids_.clear();
        for (;;) {
            const long count =
                syscall(SYS_getdents64, proc_.get(), entries_.data(), entries_.size());
            if (count < 0) {
                return false;
            }
            if (count == 0) {
                return true;
            }
            for (long at = 0; at < count;) {
                // getdents64's records: ino (8), off (8), reclen (2), type (1), name.
                const char* record = entries_.data() + at;
                unsigned short length = 0;
                std::memcpy(&length, record + 16, sizeof length);
                const unsigned char type = static_cast<unsigned char>(record[18]);
                const std::string_view name(record + 19);
                if ((type == DT_DIR || type == DT_UNKNOWN)) {
                    if (const auto pid = pidOfName(name)) {
                        pids_.push_back(*pid);
                    }
                }
                at += length;
            }
        }
    }

    // Fills `record` from the process's files; false when it is no process folder or its stat
    // line cannot be read (it has exited), so it is not listed.
    bool read(std::int32_t pid, ProcessRecord& record) {
        std::array<char, 32> path{};
        const auto folderEnd = std::to_chars(path.data(), path.data() + 16, pid).ptr;
        *folderEnd = '\0';
        struct stat folder {};
        if (fstatat(proc_.get(), path.data(), &folder, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(folder.st_mode)) {
            return false;
        }
        std::memcpy(folderEnd, "/stat", 6);
        const auto statText = readSmall(proc_.get(), path.data(), buffer_);
        const auto stat = statText ? detail::parsePidStat(*statText) : std::nullopt;
        if (!stat || stat->pid != pid) {
            return false;
        }
        record.pid = pid;
        record.parentPid = stat->parentPid;
        record.name.assign(stat->name);
        record.uid = folder.st_uid;
        record.state = stat->state;
        record.threads = static_cast<std::uint32_t>(stat->threads);
        record.startKey = stat->startTicks;
        record.cpuNanoseconds.reset();
        record.startTime.reset();
        if (ticksPerSecond_ > 0) {
            const std::uint64_t ticks = stat->userTicks + stat->systemTicks;
            const auto perSecond = static_cast<std::uint64_t>(ticksPerSecond_);
            record.cpuNanoseconds =
                ticks / perSecond * 1'000'000'000 + ticks % perSecond * 1'000'000'000 / perSecond;
            if (bootTime_) {
                const auto microseconds =
                    static_cast<std::int64_t>(stat->startTicks / perSecond * 1'000'000 +
                                              stat->startTicks % perSecond * 1'000'000 / perSecond);
                record.startTime = WallClockTime(std::chrono::seconds(*bootTime_)) +
                                   std::chrono::microseconds(microseconds);
            }
        }
        std::memcpy(folderEnd, "/statm", 7);
        record.residentBytes.reset();
        if (const auto statm = readSmall(proc_.get(), path.data(), buffer_)) {
            if (const auto pages = detail::parsePidStatmResidentPages(*statm);
                pages && pageSize_ > 0) {
                record.residentBytes = *pages * static_cast<std::uint64_t>(pageSize_);
            }
        }
        return true;
    }

    std::filesystem::path procPath_;
    FileDescriptor proc_;
    KernelFile stat_;
    KernelFile loadavg_;
    long ticksPerSecond_;
    long pageSize_;
    std::optional<std::uint64_t> bootTime_;
    std::vector<std::int32_t> pids_;
    std::array<char, 32768> entries_{};
    std::array<char, 4096> buffer_{};
};

}  // namespace

std::shared_ptr<ProcessTable> processTableAt(const std::filesystem::path& root) {
    return std::make_shared<LinuxProcessTable>(root);
}

std::shared_ptr<ProcessTable> machineProcessTable() {
    return processTableAt(systemRoot());
}

}  // namespace orrelin::platform
