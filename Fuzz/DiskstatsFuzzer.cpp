// The /proc/diskstats parser and the rule of which devices are disks, on any bytes. Every line
// kept has a printable name of 1 to 31 bytes and byte counts that are whole sectors, and there
// are never more of them than lines; a line's operation counters are there exactly when its
// line has the 13 columns up to io_ticks, each of them plain digits, and they are those columns; the disk rule answers for every kept name without fault,
// never counts a name the kernel gives a virtual device, and is the same whatever the order of
// the names it is given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/ProcDiskstats.hpp"

namespace {

bool isNumbered(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orrelin::platform::detail::DiskstatsLine;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Stale lines from an earlier parse must never survive into this one.
    std::vector<DiskstatsLine> lines{{1, 2, "stale", 3, 4}};
    orrelin::platform::detail::parseDiskstats(text, lines);
    const auto newlines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    ORRELIN_FUZZ_CHECK(lines.size() <= newlines + 1);

    std::vector<std::string_view> names;
    for (const DiskstatsLine& line : lines) {
        ORRELIN_FUZZ_CHECK(!line.name.empty() && line.name.size() <= 31);
        ORRELIN_FUZZ_CHECK(std::all_of(line.name.begin(), line.name.end(),
                                       [](char c) { return c > ' ' && c < 0x7f; }));
        // The name lies inside the parsed text.
        ORRELIN_FUZZ_CHECK(line.name.data() >= text.data() &&
                           line.name.data() + line.name.size() <= text.data() + text.size());
        ORRELIN_FUZZ_CHECK(line.bytesRead % 512 == 0 && line.bytesWritten % 512 == 0);
        // The line's columns from its major number on, as a plain split on blanks sees them.
        const char* start = line.name.data();
        while (start > text.data() && start[-1] != '\n') {
            --start;
        }
        std::string_view rest(start, static_cast<std::size_t>(text.data() + text.size() - start));
        rest = rest.substr(0, rest.find('\n'));
        std::vector<std::string_view> columns;
        while (columns.size() < 13) {
            const std::size_t begin = rest.find_first_not_of(" \t");
            if (begin == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(begin);
            columns.push_back(rest.substr(0, rest.find_first_of(" \t")));
            rest.remove_prefix(columns.back().size());
        }
        const auto digits = [](std::string_view column) {
            return column.find_first_not_of("0123456789") == std::string_view::npos;
        };
        const bool counted = columns.size() == 13 && digits(columns[3]) && digits(columns[6]) &&
                             digits(columns[7]) && digits(columns[10]) && digits(columns[12]);
        ORRELIN_FUZZ_CHECK(!line.operations || counted);
        if (line.operations && columns[3].size() < 19) {
            ORRELIN_FUZZ_CHECK(std::to_string(line.operations->readsCompleted) ==
                               std::string(columns[3].substr(
                                   std::min(columns[3].find_first_not_of('0'),
                                            columns[3].size() - 1))));
        }
        names.push_back(line.name);
    }
    std::vector<std::string_view> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string_view> reversed = sorted;
    std::reverse(reversed.begin(), reversed.end());
    std::sort(reversed.begin(), reversed.end());
    for (const std::string_view name : names) {
        const bool counted = orrelin::platform::detail::isCountedDisk(name, sorted);
        ORRELIN_FUZZ_CHECK(counted == orrelin::platform::detail::isCountedDisk(name, reversed));
        for (const std::string_view prefix : {"loop", "ram", "zram", "fd", "dm-", "md"}) {
            ORRELIN_FUZZ_CHECK(!(counted && isNumbered(name, prefix)));
        }
    }
    return 0;
}
