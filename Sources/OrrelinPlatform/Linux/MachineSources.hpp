// The Linux translators behind the platform's host statistics, process information and kernel
// values: each reads the kernel's files through a root directory ("/" on a real machine, a
// fixture tree in tests) and hands them on in the platform's shapes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinPlatform/HostStatistics.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"

namespace orrelin::platform {

// sysconf(_SC_PAGESIZE): the page size of the machine the process runs on.
[[nodiscard]] std::uint64_t systemPageSize();

// Tick records from <root>/proc/stat and page counts from <root>/proc/meminfo (see ProcStat.hpp
// and ProcMeminfo.hpp for the mapping). Each file is opened on first use, kept open and re-read
// in place, so a steady-state call allocates nothing. One caller at a time.
class LinuxHostStatistics : public HostStatistics {
public:
    explicit LinuxHostStatistics(const std::filesystem::path& root = "/",
                                 std::uint64_t pageSize = systemPageSize());

    bool processorLoad(std::vector<CPUTicks>& ticks) override;
    // The /proc/stat columns of the reading processorLoad parsed last; USER_HZ ticks a second.
    bool processorModeTicks(std::vector<CPUModeTicks>& modes,
                            std::uint64_t& ticksPerSecond) override;
    std::optional<VMPageCounts> vmStatistics() override;
    std::uint64_t pageSize() override { return pageSize_; }
    std::optional<std::uint64_t> threadsBlockedOnIO() override { return blocked_; }

private:
    KernelFile stat_;
    KernelFile meminfo_;
    std::uint64_t pageSize_;
    std::optional<std::uint64_t> blocked_;  // procs_blocked of the latest /proc/stat read
    std::vector<CPUModeTicks> modes_;  // of the last good processorLoad; empty before one
    std::uint64_t ticksPerSecond_;
};

// The machine described by files under the root: MemTotal of <root>/proc/meminfo, the online
// processors of <root>/sys/devices/system/cpu/online, the distribution's name from
// <root>/etc/os-release (or <root>/usr/lib/os-release) and the kernel release from
// <root>/proc/sys/kernel/osrelease. One caller at a time.
class LinuxProcessInfo : public ProcessInfo {
public:
    explicit LinuxProcessInfo(std::filesystem::path root = "/");

    // MemTotal in bytes, read once and then kept, as the installed memory it stands for does
    // not change (memory hot-plug and balloon drivers aside); 0 while it cannot be read.
    std::uint64_t physicalMemory() override;
    // The processors the kernel lists as online (what nproc shows without an affinity mask);
    // sysconf(_SC_NPROCESSORS_ONLN) when the list cannot be read; at least 1.
    std::int64_t processorCount() override;
    // "<PRETTY_NAME>, Linux <release>", either part alone when the other is missing, "Linux"
    // when both are, e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
    std::string operatingSystemVersionString() override;

private:
    std::filesystem::path root_;
    std::optional<std::uint64_t> physicalMemory_;
};

// The kernel values this system asks for, from files under the root:
//   "machdep.cpu.brand_string": the first "model name" of <root>/proc/cpuinfo, NUL-terminated
//       like a sysctl string; unknown when cpuinfo names no model.
//   "hw.model": <root>/sys/class/dmi/id/product_name (its newline dropped, NUL-terminated), or
//       else <root>/sys/firmware/devicetree/base/model with its bytes exactly as the kernel
//       gives them (they end in a NUL already).
//   "vm.swapusage": an XswUsage from the Size and Used columns of <root>/proc/swaps, summed
//       over every swap area (zeros when there is none); the file is kept open and re-read.
// Every other name is unknown (-1). One caller at a time.
class LinuxKernelValues : public KernelValues {
public:
    explicit LinuxKernelValues(std::filesystem::path root = "/");

    int sysctlByName(const char* name, void* oldp, std::size_t* oldlenp) override;

private:
    int swapUsage(void* oldp, std::size_t* oldlenp);

    std::filesystem::path root_;
    KernelFile swaps_;
};

}  // namespace orrelin::platform
