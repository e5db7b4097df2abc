#include "OrrelinPlatform/Darwin/MachConversions.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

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

namespace {

template <class T>
T load(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The kernel aligns its messages to 4 bytes, and the span may be aligned to nothing at all.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The name in the sockaddr_dl at the start of `address`: sdl_nlen bytes from sdl_data (offset
// 8); absent when the address is no link-layer address or its name does not fit in it.
std::optional<std::string_view> linkName(std::span<const std::uint8_t> address) {
    constexpr std::size_t kNameOffset = 8;
    constexpr std::size_t kNameLimit = 15;  // IFNAMSIZ without its zero
    if (address.size() < kNameOffset || address[1] != mach::afLink) {
        return std::nullopt;
    }
    const std::size_t length = address[5];    // sdl_nlen
    const std::size_t declared = address[0];  // sdl_len
    if (length == 0 || length > kNameLimit || kNameOffset + length > declared ||
        declared > address.size()) {
        return std::nullopt;
    }
    return std::string_view(reinterpret_cast<const char*>(address.data() + kNameOffset), length);
}

}  // namespace

bool interfacesFromIfList2(std::span<const std::uint8_t> bytes,
                           std::vector<ListedInterface>& interfaces) {
    constexpr std::size_t kHeader = 4;  // msglen, version, type
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < kHeader) {
            return false;
        }
        const std::size_t length = load<std::uint16_t>(bytes, offset);
        if (length < kHeader || length > bytes.size() - offset) {
            return false;
        }
        const auto message = bytes.subspan(offset, length);
        offset += length;
        if (message[3] != mach::rtmIfInfo2 || message.size() < sizeof(mach::if_msghdr2)) {
            continue;
        }
        const auto header = load<mach::if_msghdr2>(message, 0);
        if ((header.ifm_addrs & mach::rtaIfp) == 0) {
            continue;
        }
        // The addresses follow the header in the order of their bits, each rounded up to 4
        // bytes (a zero length taking 4); the kernel sets only RTA_IFP here, but any address of
        // a lower bit would come first and is stepped over.
        std::size_t at = sizeof(mach::if_msghdr2);
        for (std::int32_t bit = 1; bit < mach::rtaIfp && at < message.size(); bit <<= 1) {
            if ((header.ifm_addrs & bit) != 0) {
                const std::size_t size = message[at];
                at += size == 0 ? 4 : (size + 3) / 4 * 4;
            }
        }
        if (at >= message.size()) {
            continue;
        }
        const std::optional<std::string_view> name = linkName(message.subspan(at));
        if (!name) {
            continue;
        }
        interfaces.push_back({*name, static_cast<unsigned>(header.ifm_flags), header.ifm_index,
                              LinkData{header.ifm_data.ifi_ibytes, header.ifm_data.ifi_obytes}});
    }
    return true;
}

WholeCounters wholeCountersFromIfMibData(std::span<const std::uint8_t> record,
                                         std::string_view name, LinkData& data) {
    if (record.size() < sizeof(mach::ifmibdata)) {
        return WholeCounters::unavailable;
    }
    const auto mib = load<mach::ifmibdata>(record, 0);
    const char* const end = std::find(std::begin(mib.ifmd_name), std::end(mib.ifmd_name), '\0');
    const std::string_view recorded(mib.ifmd_name, static_cast<std::size_t>(end - mib.ifmd_name));
    if (recorded != name) {
        return WholeCounters::gone;
    }
    data = LinkData{mib.ifmd_data.ifi_ibytes, mib.ifmd_data.ifi_obytes, 64};
    return WholeCounters::read;
}

}  // namespace orrelin::platform
