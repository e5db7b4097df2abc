// /proc/pressure/<resource>'s two lines.
// Facts: docs/platform/linux.md#pressure.
#include "OrrelinPlatform/Linux/ProcPressure.hpp"

#include <array>
#include <cstdint>

#include "OrrelinPlatform/Linux/ProcStat.hpp"

namespace orrelin::platform::detail {
namespace {

// The kernel prints each average as "%lu.%02lu" (LOAD_INT, LOAD_FRAC): whole digits, a point
// and two digits. Anything else, or a share above 100 percent, is garbage.
std::optional<double> percentage(std::string_view text) {
    const std::size_t point = text.find('.');
    // At most three digits before the point keeps the scaled value below 100000, so it cannot
    // overflow.
    if (point == std::string_view::npos || point == 0 || point > 3 ||
        text.size() - point - 1 != 2) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> whole = parseCounter(text.substr(0, point));
    const std::optional<std::uint64_t> hundredths = parseCounter(text.substr(point + 1));
    if (!whole || !hundredths) {
        return std::nullopt;
    }
    // Counting in hundredths makes the limit an exact integer comparison: "100.00" gives 10000 and
    // passes, "100.01" gives 10001 and is refused.
    const std::uint64_t scaled = *whole * 100 + *hundredths;
    if (scaled > 100 * 100) {
        return std::nullopt;
    }
    // The only rounding is in this division, so "3.72" becomes 372 / 100, the double nearest to
    // 3.72.
    return static_cast<double>(scaled) / 100;
}

// "name=value" with the expected name, or absent.
std::optional<std::string_view> field(std::string_view word, std::string_view name) {
    // The size test comes first so that the index of '=' is inside the word. Checking for '='
    // right after the name keeps "avg100=1.00" from passing as avg10.
    if (word.size() <= name.size() || !word.starts_with(name) || word[name.size()] != '=') {
        return std::nullopt;
    }
    return word.substr(name.size() + 1);
}

// Takes the four words after the line's kind, which must come in exactly this order. One bad word
// makes the whole line absent, so no average is reported without the others.
std::optional<StallLine> stallLine(std::array<std::string_view, 4> words) {
    const auto avg10 = field(words[0], "avg10");
    const auto avg60 = field(words[1], "avg60");
    const auto avg300 = field(words[2], "avg300");
    const auto total = field(words[3], "total");
    if (!avg10 || !avg60 || !avg300 || !total) {
        return std::nullopt;
    }
    const auto ten = percentage(*avg10);
    const auto sixty = percentage(*avg60);
    const auto threeHundred = percentage(*avg300);
    const auto microseconds = parseCounter(*total);
    if (!ten || !sixty || !threeHundred || !microseconds) {
        return std::nullopt;
    }
    return StallLine{*ten, *sixty, *threeHundred, *microseconds};
}

// The words of one line, split at spaces; absent unless there are exactly five.
std::optional<std::array<std::string_view, 5>> fiveWords(std::string_view line) {
    std::array<std::string_view, 5> words;
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ') {
            ++at;
        }
        // Only trailing spaces were left, so there is no further word to store.
        if (at == start) {
            break;
        }
        // A sixth word refuses the line, and the test must precede the store below, which would
        // otherwise write past the array.
        if (count == words.size()) {
            return std::nullopt;
        }
        words[count++] = line.substr(start, at - start);
    }
    if (count != words.size()) {
        return std::nullopt;
    }
    return words;
}

}  // namespace

// Goes through the text line by line and fills one slot per kind. Lines of another shape or kind
// are skipped without spoiling the rest, and a last line without a newline is still read.
std::optional<StallLines> parsePressure(std::string_view text) {
    StallLines lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const auto words = fiveWords(line);
        if (!words) {
            continue;
        }
        // Points at the result's own member, so the assignment below fills it directly. A line
        // whose values fail to parse leaves its slot empty, and a later line of the same kind can
        // still fill it.
        std::optional<StallLine>* slot = (*words)[0] == "some"   ? &lines.some
                                         : (*words)[0] == "full" ? &lines.full
                                                                 : nullptr;
        // The first line of a kind counts; a repeated one is not the kernel's.
        if (slot == nullptr || slot->has_value()) {
            continue;
        }
        *slot = stallLine({(*words)[1], (*words)[2], (*words)[3], (*words)[4]});
    }
    // One kind is enough for a result; the other then stays absent.
    if (!lines.some && !lines.full) {
        return std::nullopt;
    }
    return lines;
}

}  // namespace orrelin::platform::detail
