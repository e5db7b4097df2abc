#include "OrrelinPlatform/Linux/ProcStat.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace orrelin::platform::detail {
namespace {

constexpr std::size_t fieldCount = 10;
constexpr std::size_t requiredFields = 4;

enum Field { user, nice, system, idle, iowait, irq, softirq, steal };

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

using Fields = std::array<std::uint64_t, fieldCount>;

// Reads the fields of a processor's line, from just after its label up to its newline (found
// beforehand, so that it stops every scan below without a check for the buffer's end on each
// byte: this runs once per processor per sample). Fields are separated by single or repeated
// spaces; each must be digits only and below 2^64. False for a garbled line.
bool parseProcessorFields(const char* at, const char* const newline, Fields& values) {
    // Nineteen digits are always below 2^64; a longer number (leading zeros, or too large) is
    // read again by from_chars, which says whether it fits.
    constexpr std::ptrdiff_t alwaysFits = 19;
    values = {};
    std::size_t count = 0;
    for (;;) {
        while (*at == ' ') {
            ++at;
        }
        if (at == newline) {
            break;
        }
        const char* const first = at;
        std::uint64_t value = 0;
        for (unsigned digit = 0;
             (digit = static_cast<unsigned char>(*at) - static_cast<unsigned>('0')) <= 9; ++at) {
            value = value * 10 + digit;
        }
        if (at == first || (*at != ' ' && at != newline)) {
            return false;
        }
        if (at - first > alwaysFits && std::from_chars(first, at, value).ec != std::errc()) {
            return false;
        }
        // Fields a later kernel may add are checked but not used.
        if (count < fieldCount) {
            values[count] = value;
        }
        ++count;
    }
    return count >= requiredFields;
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
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end) {
        // The label ends at the first space; only "cpu" and digits make a processor's line.
        if (end - at > 3 && at[0] == 'c' && at[1] == 'p' && at[2] == 'u') {
            const char* label = at + 3;
            while (label != end && isDigit(*label)) {
                ++label;
            }
            if (label != at + 3 && (label == end || *label == ' ' || *label == '\n')) {
                const auto* const newline = static_cast<const char*>(
                    std::memchr(label, '\n', static_cast<std::size_t>(end - label)));
                if (newline == nullptr) {
                    return false;  // the file ended inside this line: its last field may be cut
                }
                Fields fields;
                if (!parseProcessorFields(label, newline, fields)) {
                    return false;
                }
                ticks.push_back(platformTicks(fields));
                if (modes != nullptr) {
                    modes->push_back(modeTicks(fields));
                }
                at = newline + 1;
                continue;
            }
        }
        const void* const newline = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        at = newline != nullptr ? static_cast<const char*>(newline) + 1 : end;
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
