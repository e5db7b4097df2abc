// The well-formed UTF-8 byte sequences (the Unicode standard's table of them) and the
// replacement of the rest.
#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin::platform {

// The lead byte alone fixes the length and the range of the second byte; later bytes need only be
// 0x80 to 0xBF.
Utf8Sequence firstUtf8Sequence(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, true, lead};
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range the second byte must fall in
    unsigned char high = 0xBF;
    char32_t point = 0;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        // After 0xF0, a second byte below 0x90 would encode a value under U+10000, which three
        // bytes already hold.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return {1, false, 0};
    }
    for (std::size_t at = 1; at < length; ++at) {
        const unsigned char min = at == 1 ? low : 0x80;
        const unsigned char max = at == 1 ? high : 0xBF;
        // The offending byte is not counted, so the caller looks at it again as a possible lead:
        // E2 82 41 gives length 2, and the 41 is then read as "A".
        if (at >= text.size() || byte(at) < min || byte(at) > max) {
            return {at, false, 0};
        }
        // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (byte(at) & 0x3F);
    }
    return {length, true, point};
}

std::string replacingIllFormedUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Sequence sequence = firstUtf8Sequence(bytes);
        if (sequence.wellFormed) {
            text.append(bytes.substr(0, sequence.length));
        } else {
            text.append(replacementCharacter);
        }
        // An ill-formed length is at least 1 too, so the loop always advances.
        bytes.remove_prefix(sequence.length);
    }
    return text;
}

namespace {

// A byte written as it is: printable ASCII but the two that JSON escapes.
bool standsForItself(unsigned char byte) {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// The escape of a control character, `"` or `\`: the short forms where JSON has one, else \u
// and four lower-case hexadecimal digits.
void appendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    constexpr std::string_view digits = "0123456789abcdef";
    out += "\\u00";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        // The run of bytes that stand for themselves goes in one piece.
        std::size_t end = at;
        while (end < text.size() && standsForItself(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        out.append(text, at, end - at);
        if (end == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[end]);
        if (byte < 0x80) {
            appendEscape(out, byte);
            at = end + 1;
            continue;
        }
        const Utf8Sequence sequence = firstUtf8Sequence(text.substr(end));
        if (sequence.wellFormed) {
            out.append(text, end, sequence.length);
        } else {
            out += replacementCharacter;
        }
        at = end + sequence.length;
    }
    out += '"';
}

void appendUtf8(std::string& text, char32_t point) {
    const auto put = [&](char32_t bits) { text.push_back(static_cast<char>(bits)); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xC0 | (point >> 6));
        put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        put(0xE0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    } else {
        put(0xF0 | (point >> 18));
        put(0x80 | ((point >> 12) & 0x3F));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    }
}

}  // namespace orrelin::platform
