#include "OrrelinPlatform/Linux/ProcMeminfo.hpp"

#include <algorithm>
#include <array>

#include "OrrelinPlatform/Linux/ProcStat.hpp"

namespace orrelin::platform::detail {
namespace {

struct Line {
    std::string_view name;
    std::uint64_t MeminfoKilobytes::*field;
    bool required;
};

constexpr std::array<Line, 8> lines{{
    {"MemTotal", &MeminfoKilobytes::memTotal, true},
    {"MemFree", &MeminfoKilobytes::memFree, true},
    {"Buffers", &MeminfoKilobytes::buffers, true},
    {"Cached", &MeminfoKilobytes::cached, true},
    {"Shmem", &MeminfoKilobytes::shmem, true},
    {"AnonPages", &MeminfoKilobytes::anonPages, true},
    {"SReclaimable", &MeminfoKilobytes::sReclaimable, true},
    {"Zswap", &MeminfoKilobytes::zswap, false},
}};

// 1 EiB: no machine has that much memory, and below it the byte counts of a handful of such
// values summed cannot overflow 64 bits.
constexpr std::uint64_t largestKilobytes = std::uint64_t{1} << 50;

// "   1234 kB" after the colon: the number of kB, or absent.
std::optional<std::uint64_t> kilobytes(std::string_view value) {
    const std::size_t start = value.find_first_not_of(' ');
    if (start == std::string_view::npos || !value.ends_with(" kB")) {
        return std::nullopt;
    }
    value = value.substr(start, value.size() - 3 - start);
    const std::optional<std::uint64_t> kb = parseCounter(value);
    if (!kb || *kb > largestKilobytes) {
        return std::nullopt;
    }
    return kb;
}

// Calls `visit(name, value)` for every complete "name:value" line.
template <class Visit>
void forEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            return;  // a last line without its newline may be cut short: it is not read
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            visit(line.substr(0, colon), line.substr(colon + 1));
        }
    }
}

std::uint64_t toPages(std::uint64_t kb, std::uint64_t pageSize) {
    // Each kB count is at most 2^50 and at most eight are summed: the product fits in 64 bits.
    return kb * 1024 / pageSize;
}

std::uint64_t lessOrZero(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

}  // namespace

std::optional<MeminfoKilobytes> parseMeminfo(std::string_view text) {
    MeminfoKilobytes memory;
    unsigned found = 0;
    bool garbled = false;
    forEachLine(text, [&](std::string_view name, std::string_view value) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (name != lines[i].name) {
                continue;
            }
            const std::optional<std::uint64_t> kb = kilobytes(value);
            if (!kb) {
                garbled = true;
                return;
            }
            memory.*lines[i].field = *kb;
            found |= 1u << i;
            return;
        }
    });
    if (garbled) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].required && (found & (1u << i)) == 0) {
            return std::nullopt;
        }
    }
    return memory;
}

VMPageCounts pageCounts(const MeminfoKilobytes& m, std::uint64_t pageSize) {
    if (pageSize == 0) {
        return {};
    }
    // Every term is clamped at 0: the lines are gathered one after another while memory moves,
    // so on a busy machine they need not add up exactly.
    const std::uint64_t inUse = lessOrZero(m.memTotal, m.memFree);
    const std::uint64_t fileCache = lessOrZero(m.buffers + m.cached, m.shmem);
    const std::uint64_t known = fileCache + m.shmem + m.anonPages + m.sReclaimable + m.zswap;
    // No count can be more memory than the machine has. A file whose line says otherwise (a
    // number garbled into another one) would make the sampler report more app or cached memory
    // than is installed, so each count stops at MemTotal's pages.
    const std::uint64_t totalPages = toPages(m.memTotal, pageSize);
    const auto atMostTotal = [&](std::uint64_t kb) {
        return std::min(toPages(kb, pageSize), totalPages);
    };
    VMPageCounts pages;
    pages.wire = atMostTotal(lessOrZero(inUse, known));
    pages.compressor = atMostTotal(m.zswap);
    pages.internal = atMostTotal(m.anonPages + m.shmem + m.sReclaimable);
    pages.external = atMostTotal(fileCache);
    pages.purgeable = atMostTotal(m.sReclaimable);
    return pages;
}

std::optional<std::uint64_t> parseMemTotalBytes(std::string_view text) {
    std::optional<std::uint64_t> total;
    bool garbled = false;
    forEachLine(text, [&](std::string_view name, std::string_view value) {
        if (name == "MemTotal" && !total && !garbled) {
            total = kilobytes(value);
            garbled = !total;
        }
    });
    if (!total) {
        return std::nullopt;
    }
    return *total * 1024;
}

}  // namespace orrelin::platform::detail
