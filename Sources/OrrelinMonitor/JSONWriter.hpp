// A JSON writer that appends to one string, so that the monitor's JSON line goes straight into a
// buffer kept from frame to frame, with no tree of values built and torn down in between (a tree
// cost some 870 allocations a line). The bytes are those of the JSON library's compact dump:
// numbers from the library's own shortest round-trip writer, texts escaped as it escapes them,
// and bytes that are not UTF-8 repaired as every other output repairs them (each maximal
// ill-formed subpart one U+FFFD), so reading a line back through the library and dumping it
// again gives the same bytes.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace orrelin::monitor {

// Writes one JSON value, objects and arrays opened and closed by hand, member names before their
// values. Appends to `out` and never clears it; commas are placed by the writer. It checks
// nothing of the structure: a caller that closes what it did not open writes invalid JSON.
class JSONWriter {
public:
    explicit JSONWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The name of the member whose value is written next.
    void name(std::string_view name);

    // Text, as a JSON string: `"` and `\` escaped, control characters U+0000 to U+001F as
    // \b, \t, \n, \f, \r or \u00xx, everything else as it is, except that each maximal
    // ill-formed subpart of the UTF-8 becomes U+FFFD.
    void string(std::string_view text);

    // A number in the shortest form that reads back as the same double, always with a point or
    // an exponent ("1.0", "0.25", "1e+20"); null when it is not finite, as the library writes it.
    void number(double value);

    // A whole number in decimal.
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool>)
    void integer(Integer value) {
        if constexpr (std::is_signed_v<Integer>) {
            signedInteger(value);
        } else {
            unsignedInteger(value);
        }
    }

    void boolean(bool value);
    void null();

private:
    void separate();
    void signedInteger(std::int64_t value);
    void unsignedInteger(std::uint64_t value);

    std::string& out_;
    bool separated_ = false;  // a value was written at this level: the next one needs a comma
};

}  // namespace orrelin::monitor
