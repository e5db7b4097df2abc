// Column counting, truncation, alert markers and colours, and in-place redrawing.
#include "OrrelinMonitor/Terminal.hpp"

namespace orrelin::monitor {
namespace {

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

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

}  // namespace

std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t skip = controlSequenceLength(text, at)) {
            at += skip;
            continue;
        }
        if (!isContinuationByte(text[at])) {
            ++width;
        }
        ++at;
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
    // Keep width - 1 code points and the ellipsis.
    std::size_t kept = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isContinuationByte(text[at])) {
            if (kept == width - 1) {
                break;
            }
            ++kept;
        }
        ++at;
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
