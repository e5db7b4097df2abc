/*
 * Parsers for small text files of the Linux system: the swap table, the processor description,
 * processor lists and the os-release assignments. Each works on text already in memory by cutting
 * pieces off the front of a string_view, and reports malformed or missing content as an empty
 * optional. They keep no state between calls. Returned views point into the caller's text, which
 * must outlive them.
 */
#include "OrrelinPlatform/Linux/MachineFiles.hpp"

#include "OrrelinPlatform/Linux/ProcStat.hpp"

namespace orrelin::platform::detail {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits off the next run of non-blank characters; empty when only blanks are left.
std::string_view nextField(std::string_view& text) {
    text = trimBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) {
        ++end;
    }
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

}  // namespace

// Sums the swap areas, in kilobytes. A table with only its header is a valid answer of zero swap,
// whereas a missing header or one bad line rejects the whole text, so that no partial sum is
// reported.
std::optional<SwapKilobytes> parseProcSwaps(std::string_view text) {
    const std::size_t headerEnd = text.find('\n');
    if (headerEnd == std::string_view::npos || !text.starts_with("Filename")) {
        return std::nullopt;
    }
    text.remove_prefix(headerEnd + 1);
    SwapKilobytes total;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        // A last line without its line feed is taken as cut off, since its numbers may be
        // incomplete.
        if (newline == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (trimBlanks(line).empty()) {
            continue;
        }
        const std::string_view name = nextField(line);
        const std::string_view type = nextField(line);
        const std::optional<std::uint64_t> size = parseCounter(nextField(line));
        const std::optional<std::uint64_t> used = parseCounter(nextField(line));
        const std::string_view priority = nextField(line);
        // The priority is only required to be there, as proof that the used column before it is
        // complete. The limit of 2^50 kB keeps a line's size at 2^60 bytes when the caller
        // multiplies by 1024.
        if (name.empty() || type.empty() || !size || !used || priority.empty() ||
            *size > (std::uint64_t{1} << 50) || *used > *size) {
            return std::nullopt;
        }
        total.size += *size;
        total.used += *used;
    }
    return total;
}

// Returns the value of the first matching line, without its surrounding blanks; it may be empty.
std::optional<std::string_view> firstModelName(std::string_view cpuinfo) {
    while (!cpuinfo.empty()) {
        const std::size_t newline = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, newline);
        cpuinfo.remove_prefix(newline == std::string_view::npos ? cpuinfo.size() : newline + 1);
        const std::size_t colon = line.find(':');
        // The whole key is compared, so a line "model : 85" does not match. Splitting at the first
        // colon leaves later colons in the value.
        if (colon != std::string_view::npos && trimBlanks(line.substr(0, colon)) == "model name") {
            return trimBlanks(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}

// Counts the processors in a list of indices and ranges: "0-3,8\n" gives 4 for the first range and
// 1 for the single index, 5 in all. An empty list is no answer rather than zero.
std::optional<std::int64_t> countCPUList(std::string_view text) {
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view range = text.substr(0, comma);
        const std::size_t dash = range.find('-');
        const std::optional<std::uint64_t> first = parseCounter(range.substr(0, dash));
        const std::optional<std::uint64_t> last =
            dash == std::string_view::npos ? first : parseCounter(range.substr(dash + 1));
        // The kernel numbers at most a few thousand processors; a bigger index is garbage.
        constexpr std::uint64_t largestIndex = 1u << 20;
        // The order check runs first, so limiting last limits first too, and the difference below
        // cannot wrap.
        if (!first || !last || *last < *first || *last > largestIndex) {
            return std::nullopt;
        }
        count += static_cast<std::int64_t>(*last - *first + 1);
        if (comma == std::string_view::npos) {
            return count;
        }
        text.remove_prefix(comma + 1);
    }
}

// Reads the value as a shell would read a plain assignment: quoted and unquoted pieces that touch
// are joined, so ab"c d"'e' gives abc de. Variables are not expanded.
std::optional<std::string> prettyName(std::string_view osRelease) {
    std::optional<std::string> result;
    while (!osRelease.empty()) {
        const std::size_t newline = osRelease.find('\n');
        const std::string_view line = osRelease.substr(0, newline);
        osRelease.remove_prefix(newline == std::string_view::npos ? osRelease.size() : newline + 1);
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key)) {
            continue;
        }
        // A later assignment overrides an earlier one, as when the file is sourced by a shell.
        std::string_view raw = line.substr(key.size());
        std::string value;
        bool good = true;
        while (!raw.empty() && good) {
            const char c = raw.front();
            raw.remove_prefix(1);
            if (c == '"') {
                // Inside double quotes a backslash escapes only $ " \ and `, as in the shell.
                bool closed = false;
                while (!raw.empty()) {
                    const char d = raw.front();
                    raw.remove_prefix(1);
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    if (d == '\\' && !raw.empty() &&
                        std::string_view("$\"\\`").find(raw.front()) != std::string_view::npos) {
                        value += raw.front();
                        raw.remove_prefix(1);
                        continue;
                    }
                    value += d;
                }
                // A quote still open at the end of the line makes the assignment malformed, as
                // values may not span lines here.
                good = closed;
            } else if (c == '\'') {
                // Nothing is escaped within single quotes, so the next one closes the piece.
                const std::size_t end = raw.find('\'');
                good = end != std::string_view::npos;
                if (good) {
                    value += raw.substr(0, end);
                    raw.remove_prefix(end + 1);
                }
            } else if (c == '\\') {
                // Outside quotes a backslash takes the next character literally, and one at the
                // end of the line has nothing to take.
                good = !raw.empty();
                if (good) {
                    value += raw.front();
                    raw.remove_prefix(1);
                }
            } else if (isBlank(c)) {
                // Only blanks may follow; in NAME=a b the shell would take b for a command, so
                // such a line is malformed. Emptying raw ends the loop.
                good = trimBlanks(raw).empty();  // a blank outside quotes ends the value
                raw = {};
            } else {
                value += c;
            }
        }
        if (good) {
            result = std::move(value);
        } else {
            // A malformed later assignment also discards an earlier good one.
            result.reset();
        }
    }
    // An empty name is treated like a missing one, so a returned name has at least one character.
    if (result && result->empty()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace orrelin::platform::detail
