#include "OrrelinPlatform/Linux/ProcStat.hpp"

#include <array>
#include <charconv>

namespace orrelin::platform::detail {
namespace {

constexpr std::size_t fieldCount = 10;
constexpr std::size_t requiredFields = 4;

enum Field { user, nice, system, idle, iowait, irq, softirq, steal };

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

using Fields = std::array<std::uint64_t, fieldCount>;

// The fields after the label, separated by single or repeated spaces. One pass: each number is
// read where it stands (from_chars takes only digits for an unsigned type, no sign or space, and
// says when it does not fit), and it must fill its whole field.
std::optional<Fields> parseProcessorFields(std::string_view rest) {
    std::array<std::uint64_t, fieldCount> values{};
    std::size_t count = 0;
    const char* at = rest.data();
    const char* const end = at + rest.size();
    for (;;) {
        while (at != end && *at == ' ') {
            ++at;
        }
        if (at == end) {
            break;
        }
        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars(at, end, value);
        if (error != std::errc() || (stop != end && *stop != ' ')) {
            return std::nullopt;
        }
        // Fields a later kernel may add are checked but not used.
        if (count < fieldCount) {
            values[count] = value;
        }
        ++count;
        at = stop;
    }
    if (count < requiredFields) {
        return std::nullopt;
    }
    return values;
}

CPUTicks platformTicks(const Fields& values) {
    // Unsigned 64-bit sums wrap modulo 2^64, and 2^32 divides 2^64, so truncating the sum gives
    // the same low 32 bits as summing exact values.
    const auto low32 = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    return CPUTicks{
        low32(values[user]),
        low32(values[system] + values[irq] + values[softirq] + values[steal]),
        low32(values[idle] + values[iowait]),
        low32(values[nice]),
    };
}

CPUModeTicks modeTicks(const Fields& values) {
    return CPUModeTicks{values[user],   values[nice], values[system],  values[idle],
                        values[iowait], values[irq],  values[softirq], values[steal]};
}

}  // namespace

std::optional<std::uint64_t> parseCounter(std::string_view text) {
    if (text.empty() || !isDigit(text.front())) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool parseProcStat(std::string_view text, std::vector<CPUTicks>& ticks,
                   std::vector<CPUModeTicks>* modes) {
    ticks.clear();
    if (modes != nullptr) {
        modes->clear();
    }
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        // The label ends at the first space; only "cpu" and digits make a processor's line.
        std::size_t space = 3;
        if (!line.starts_with("cpu")) {
            continue;
        }
        while (space < line.size() && isDigit(line[space])) {
            ++space;
        }
        if (space == 3 || (space < line.size() && line[space] != ' ')) {
            continue;
        }
        if (newline == std::string_view::npos) {
            return false;  // the file ended inside this line: its last field may be cut short
        }
        const std::optional<Fields> fields = parseProcessorFields(line.substr(space));
        if (!fields) {
            return false;
        }
        ticks.push_back(platformTicks(*fields));
        if (modes != nullptr) {
            modes->push_back(modeTicks(*fields));
        }
    }
    return !ticks.empty();
}

ProcStatTasks parseProcStatTasks(std::string_view text) {
    ProcStatTasks tasks;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            break;  // a line cut off before its newline may hold half a number
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            continue;
        }
        const std::string_view label = line.substr(0, space);
        const std::optional<std::uint64_t> value = parseCounter(line.substr(space + 1));
        if (label == "procs_running") {
            tasks.running = value;
        } else if (label == "procs_blocked") {
            tasks.blocked = value;
        } else if (label == "btime") {
            tasks.bootTime = value;
        }
    }
    return tasks;
}

}  // namespace orrelin::platform::detail
