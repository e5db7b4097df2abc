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

// "cpu" followed by at least one digit: a processor's line, not the aggregate one.
bool isProcessorLabel(std::string_view label) {
    if (label.size() <= 3 || !label.starts_with("cpu")) {
        return false;
    }
    for (char c : label.substr(3)) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

using Fields = std::array<std::uint64_t, fieldCount>;

// The fields after the label, separated by single or repeated spaces.
std::optional<Fields> parseProcessorFields(std::string_view rest) {
    std::array<std::uint64_t, fieldCount> values{};
    std::size_t count = 0;
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::optional<std::uint64_t> value = parseCounter(rest.substr(0, end));
        if (!value) {
            return std::nullopt;
        }
        // Fields a later kernel may add are checked but not used.
        if (count < fieldCount) {
            values[count] = *value;
        }
        ++count;
        rest.remove_prefix(end);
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

        const std::size_t space = line.find(' ');
        if (!isProcessorLabel(line.substr(0, space))) {
            continue;
        }
        if (newline == std::string_view::npos) {
            return false;  // the file ended inside this line: its last field may be cut short
        }
        const std::optional<Fields> fields =
            parseProcessorFields(space == std::string_view::npos ? "" : line.substr(space + 1));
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

}  // namespace orrelin::platform::detail
