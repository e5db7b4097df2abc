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
      pageSize_(pageSize) {}

bool LinuxHostStatistics::processorLoad(std::vector<CPUTicks>& ticks) {
    const std::optional<std::string_view> text = stat_.readWhole();
    return text && detail::parseProcStat(*text, ticks);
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
