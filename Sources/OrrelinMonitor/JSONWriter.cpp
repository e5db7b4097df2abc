#include "OrrelinMonitor/JSONWriter.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin::monitor {
namespace {

// A byte written as it is: printable ASCII but the two that JSON escapes.
bool standsForItself(unsigned char byte) {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// The escape of a control character or of `"` or `\`, as the library writes it: the short forms
// where JSON has one, else \u and four lower-case hexadecimal digits.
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

void JSONWriter::separate() {
    if (separated_) {
        out_ += ',';
    }
    separated_ = true;
}

void JSONWriter::beginObject() {
    separate();
    out_ += '{';
    separated_ = false;
}

void JSONWriter::endObject() {
    out_ += '}';
    separated_ = true;
}

void JSONWriter::beginArray() {
    separate();
    out_ += '[';
    separated_ = false;
}

void JSONWriter::endArray() {
    out_ += ']';
    separated_ = true;
}

void JSONWriter::name(std::string_view name) {
    string(name);
    out_ += ':';
    separated_ = false;
}

void JSONWriter::string(std::string_view text) {
    separate();
    out_ += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && standsForItself(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        out_.append(text, at, end - at);
        if (end == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[end]);
        if (byte < 0x80) {
            appendEscape(out_, byte);
            at = end + 1;
            continue;
        }
        const platform::Utf8Sequence sequence = platform::firstUtf8Sequence(text.substr(end));
        if (sequence.wellFormed) {
            out_.append(text, end, sequence.length);
        } else {
            out_ += platform::replacementCharacter;
        }
        at = end + sequence.length;
    }
    out_ += '"';
}

void JSONWriter::number(double value) {
    if (!std::isfinite(value)) {
        null();
        return;
    }
    separate();
    // The library's own writer of doubles (Grisu2, then its layout: "1.0", "1e+20", "0.0001"),
    // so that the bytes are the ones its dump wrote; std::to_chars picks other digits for some
    // values and lays numbers out otherwise.
    std::array<char, 64> buffer;
    char* const start = buffer.data();
    const char* end = nlohmann::detail::to_chars(start, start + buffer.size(), value);
    out_.append(start, static_cast<std::size_t>(end - start));
}

void JSONWriter::signedInteger(std::int64_t value) {
    separate();
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

void JSONWriter::unsignedInteger(std::uint64_t value) {
    separate();
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

void JSONWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
}

void JSONWriter::null() {
    separate();
    out_ += "null";
}

}  // namespace orrelin::monitor
