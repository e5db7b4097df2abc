// Column counting, truncation, alert markers and colours, and in-place redrawing.
#include "OrrelinMonitor/Terminal.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "OrrelinPlatform/DisplayWidth.hpp"
#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin::monitor {
namespace {

// The length of an ESC '[' ... final-byte sequence starting at `at`, or 0 when none starts there.
std::size_t controlSequenceLength(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size() || text[at] != '\x1b' || text[at + 1] != '[') {
        return 0;
    }
    std::size_t end = at + 2;
    // Parameter and intermediate bytes lie in 0x20...0x3F; the final byte in 0x40...0x7E.
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) {
        ++end;
    }
    return end < text.size() ? end - at + 1 : text.size() - at;
}

// The sequence at `at`: a well-formed character, or an ill-formed maximal subpart that is
// drawn as one U+FFFD, as every output repairs it.
platform::Utf8Sequence sequenceAt(std::string_view text, std::size_t at) {
    return platform::firstUtf8Sequence(text.substr(at));
}

// The columns of the character at `at` and its length in bytes.
std::pair<std::size_t, std::size_t> character(std::string_view text, std::size_t at) {
    const platform::Utf8Sequence sequence = sequenceAt(text, at);
    return {static_cast<std::size_t>(platform::displayColumns(sequence)), sequence.length};
}

// Characters that reorder the text around them on the screen.
bool isBidirectionalControl(char32_t point) {
    return (point >= 0x200E && point <= 0x200F) || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069) || point == 0x061C;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const platform::Utf8Sequence sequence = sequenceAt(text, at);
        const char32_t point = sequence.codePoint;
        const std::size_t length = sequence.length;
        if (!sequence.wellFormed) {
            out.append(platform::replacementCharacter);
        } else if (point < 0x20) {
            platform::appendUtf8(out, 0x2400 + point);  // the control pictures: "␀" to "␟"
        } else if (point == 0x7F) {
            platform::appendUtf8(out, 0x2421);  // "␡"
        } else if ((point >= 0x80 && point <= 0x9F) || isBidirectionalControl(point)) {
            out.append(platform::replacementCharacter);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

std::string asciiOnly(std::string_view text) {
    static constexpr std::pair<char32_t, char> plain[] = {
        {0x2581, '_'}, {0x2582, '.'}, {0x2583, ':'}, {0x2584, '-'}, {0x2585, '='},
        {0x2586, '+'}, {0x2587, '*'}, {0x2588, '#'}, {0x00B7, '|'}, {0x2026, '~'},
        {0x2013, '-'}, {0x00D7, 'X'}, {0x00B0, ' '}, {0x2007, ' '}, {0x00A0, ' '},
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const platform::Utf8Sequence sequence = sequenceAt(text, at);
        // Plain variables, not a structured binding: the lambda below captures the code point,
        // and compilers before clang 16 refuse to capture a binding.
        const char32_t point = sequence.codePoint;
        const std::size_t length = sequence.length;
        if (!sequence.wellFormed) {
            out.push_back('?');  // one column, as its U+FFFD would take
        } else if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else {
            const auto* found = std::find_if(std::begin(plain), std::end(plain),
                                             [&](const auto& pair) { return pair.first == point; });
            if (found != std::end(plain)) {
                out.push_back(found->second);
            } else {
                // As many question marks as the character took columns, so that the line keeps
                // the width it was laid out for: none for a combining mark, two for a CJK one.
                out.append(static_cast<std::size_t>(platform::characterWidth(point)), '?');
            }
        }
        at += length;
    }
    return out;
}

std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t skip = controlSequenceLength(text, at)) {
            at += skip;
            continue;
        }
        const auto [columns, length] = character(text, at);
        width += columns;
        at += length;
    }
    return width;
}

std::string truncateToWidth(std::string_view text, std::size_t width) {
    if (displayWidth(text) <= width) {
        return std::string(text);
    }
    if (width == 0) {
        return {};
    }
    // Keep what fits in width - 1 columns, then the ellipsis. Marks of no width that follow the
    // last character kept stay with it; a wide character that would overrun is left out whole,
    // so the result may be a column short.
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto [columns, length] = character(text, at);
        if (used + columns > width - 1) {
            break;
        }
        used += columns;
        at += length;
    }
    return std::string(text.substr(0, at)) + "…";
}

std::string padToWidth(std::string_view text, std::size_t width) {
    std::string result = truncateToWidth(text, width);
    result.append(width - displayWidth(result), ' ');
    return result;
}

std::string_view marker(AlertLevel level) {
    switch (level) {
        case AlertLevel::warning:
            return "!";
        case AlertLevel::critical:
            return "×";
        case AlertLevel::none:
            break;
    }
    return " ";
}

std::string coloured(std::string_view text, AlertLevel level, bool colour) {
    if (!colour || level == AlertLevel::none) {
        return std::string(text);
    }
    const std::string_view start = level == AlertLevel::critical ? "\x1b[1;31m" : "\x1b[33m";
    std::string result;
    result.reserve(start.size() + text.size() + ansi::reset.size());
    result.append(start).append(text).append(ansi::reset);
    return result;
}

bool wantsColour(bool outputIsTerminal, const std::optional<std::string>& noColor) {
    return outputIsTerminal && (!noColor || noColor->empty());
}

std::string inPlace(std::string_view frame) {
    std::string result(ansi::home);
    result.reserve(frame.size() + 256);
    std::size_t start = 0;
    while (start < frame.size()) {
        std::size_t end = frame.find('\n', start);
        if (end == std::string_view::npos) {
            end = frame.size();
        }
        result.append(frame.substr(start, end - start)).append(ansi::clearToLineEnd);
        if (end < frame.size()) {
            result.push_back('\n');
        }
        start = end + 1;
    }
    result.append(ansi::clearToScreenEnd);
    return result;
}

}  // namespace orrelin::monitor
