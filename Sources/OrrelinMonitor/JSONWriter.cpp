/*
 * Appends JSON text to the caller's string, placing commas with one flag rather than a stack of
 * levels. Each value passes through separate() first, which writes a comma if a sibling came
 * before; opening a container or finishing a name clears the flag, and closing a container sets
 * it.
 */
#include "OrrelinMonitor/JSONWriter.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin::monitor {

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

// The closed object is itself a value of the enclosing level, so the flag is set even after an
// empty {}, where it would still be false and the next sibling would lose its comma.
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
    // string() also writes the comma before the member; clearing the flag below keeps one from
    // following the colon.
    string(name);
    out_ += ':';
    separated_ = false;
}

void JSONWriter::string(std::string_view text) {
    separate();
    platform::appendJSONString(out_, text);
}

void JSONWriter::number(double value) {
    // Tested before separate(), because null() calls it too and a second call would add a stray
    // comma.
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
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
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
