// /proc/stat and /proc/meminfo as the platform's host statistics.
#include <unistd.h>

#include <memory>

#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "OrrelinPlatform/Linux/ProcMeminfo.hpp"
#include "OrrelinPlatform/Linux/ProcStat.hpp"
#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {

std::uint64_t systemPageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

LinuxHostStatistics::LinuxHostStatistics(const std::filesystem::path& root, std::uint64_t pageSize)
    // /proc/stat holds about 150 bytes per processor plus interrupt counts that can run to
    // several kilobytes; the buffer grows on the first read of a larger one and then stays.
    : stat_(root / "proc/stat", 16384),
      meminfo_(root / "proc/meminfo", 4096),
      pageSize_(pageSize),
      // USER_HZ, the unit of /proc/stat's columns (100 on every architecture Linux runs on).
      ticksPerSecond_(::sysconf(_SC_CLK_TCK) > 0 ? static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK))
                                                 : 100) {}

bool LinuxHostStatistics::processorLoad(std::vector<CPUTicks>& ticks) {
    const std::optional<std::string_view> text = stat_.readWhole();
    blocked_ = text ? detail::parseProcStatTasks(*text).blocked : std::nullopt;
    if (!text || !detail::parseProcStat(*text, ticks, &modes_)) {
        modes_.clear();
        return false;
    }
    return true;
}

bool LinuxHostStatistics::processorModeTicks(std::vector<CPUModeTicks>& modes,
                                             std::uint64_t& ticksPerSecond) {
    if (modes_.empty()) {
        return false;
    }
    modes.assign(modes_.begin(), modes_.end());
    ticksPerSecond = ticksPerSecond_;
    return true;
}

std::optional<VMPageCounts> LinuxHostStatistics::vmStatistics() {
    const std::optional<std::string_view> text = meminfo_.readWhole();
    if (!text) {
        return std::nullopt;
    }
    const std::optional<detail::MeminfoKilobytes> memory = detail::parseMeminfo(*text);
    if (!memory) {
        return std::nullopt;
    }
    return detail::pageCounts(*memory, pageSize_);
}

std::shared_ptr<HostStatistics> machineHostStatistics() {
    return std::make_shared<LinuxHostStatistics>(systemRoot());
}

}  // namespace orrelin::platform
