#include "OrrelinPlatform/Darwin/MachConversions.hpp"

namespace orrelin::platform {

bool ticksFromProcessorLoad(std::span<const std::int32_t> words, std::uint32_t processorCount,
                            std::vector<CPUTicks>& ticks) {
    if (words.size() / mach::cpuStateMax < processorCount) {
        return false;
    }
    ticks.resize(processorCount);
    for (std::size_t i = 0; i < processorCount; ++i) {
        const auto record = words.subspan(i * mach::cpuStateMax, mach::cpuStateMax);
        // The words are declared signed but hold unsigned counters: the conversion keeps every
        // bit, so a counter past 2^31 stays the large number it is.
        ticks[i] = CPUTicks{static_cast<std::uint32_t>(record[mach::cpuStateUser]),
                            static_cast<std::uint32_t>(record[mach::cpuStateSystem]),
                            static_cast<std::uint32_t>(record[mach::cpuStateIdle]),
                            static_cast<std::uint32_t>(record[mach::cpuStateNice])};
    }
    return true;
}

VMPageCounts pageCountsFromVMStatistics(const mach::vm_statistics64& statistics) {
    return VMPageCounts{statistics.wire_count, statistics.compressor_page_count,
                        statistics.internal_page_count, statistics.external_page_count,
                        statistics.purgeable_count};
}

XswUsage swapUsageFromRecord(const mach::xsw_usage& record) {
    return XswUsage{record.xsu_total, record.xsu_avail, record.xsu_used, record.xsu_pagesize,
                    record.xsu_encrypted};
}

LinkData linkDataFromIfData(const mach::if_data& data) {
    return LinkData{data.ifi_ibytes, data.ifi_obytes};
}

}  // namespace orrelin::platform
