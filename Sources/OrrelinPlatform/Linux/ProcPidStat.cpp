// /proc/<pid>/stat and /proc/<pid>/statm.
// Facts: docs/platform/linux.md#processes.
#include "OrrelinPlatform/Linux/ProcPidStat.hpp"

#include <array>
#include <charconv>

namespace orrelin::platform::detail {
namespace {

// Turns the text of a process's stat and statm files into numbers by cutting off one
// space-separated field at a time and converting it strictly. A conversion must consume the whole
// field, so "12x" is refused rather than read as 12. For stat, the name is cut out by its
// parentheses before any splitting, because it may itself contain spaces. One bad needed field
// makes the whole result absent, so callers get no half-filled record.
template <class Integer>
std::optional<Integer> number(std::string_view text) {
    Integer value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

// The next field separated by spaces; empty when none is left.
std::string_view nextField(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    const std::string_view field = rest.substr(0, end);
    // The caller's view now starts just after this field, which is why repeated calls walk along
    // the line.
    rest.remove_prefix(end);
    return field;
}

}  // namespace

std::optional<PidStat> parsePidStat(std::string_view text) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    // A ')' that comes before the first '(' must be refused here, or the length computed for the
    // name would wrap around.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    PidStat stat;
    std::string_view head = text.substr(0, open);
    const auto pid = number<std::int32_t>(nextField(head));
    // Exactly one number may stand before the name: "12 (" passes, "12 34 (" does not.
    if (!pid || !nextField(head).empty()) {
        return std::nullopt;
    }
    stat.pid = *pid;
    stat.name = text.substr(open + 1, close - open - 1);

    // Fields 3 to 22 follow the name; field n is fields[n - 3].
    constexpr std::size_t firstField = 3;
    constexpr std::size_t lastField = 22;
    // Twenty slots, for fields 3 to 22; field 22 is fields[19].
    std::array<std::string_view, lastField - firstField + 1> fields{};
    std::string_view rest = text.substr(close + 1);
    for (std::string_view& field : fields) {
        field = nextField(rest);
        // A line that ends before field 22 is refused, even if only an unused field is missing.
        if (field.empty()) {
            return std::nullopt;
        }
    }
    const auto at = [&](std::size_t n) { return fields[n - firstField]; };
    if (at(3).size() != 1) {
        return std::nullopt;
    }
    stat.state = at(3).front();
    const auto parent = number<std::int32_t>(at(4));
    const auto user = number<std::uint64_t>(at(14));
    const auto system = number<std::uint64_t>(at(15));
    const auto threads = number<std::uint64_t>(at(20));
    const auto start = number<std::uint64_t>(at(22));
    if (!parent || !user || !system || !threads || !start) {
        return std::nullopt;
    }
    stat.parentPid = *parent;
    stat.userTicks = *user;
    stat.systemTicks = *system;
    stat.threads = *threads;
    stat.startTicks = *start;
    return stat;
}

std::optional<std::uint64_t> parsePidStatmResidentPages(std::string_view text) {
    // The first number is checked but not returned; reading it moves `text` on to the second.
    if (!number<std::uint64_t>(nextField(text))) {
        return std::nullopt;
    }
    return number<std::uint64_t>(nextField(text));
}

}  // namespace orrelin::platform::detail
