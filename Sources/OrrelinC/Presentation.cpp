// The display texts and the threshold rules through the C interface.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "OrrelinC/internal/Boundary.hpp"
#include "OrrelinC/orrelin.h"
#include "OrrelinCore/Formatting.hpp"
#include "OrrelinCore/Thresholds.hpp"

using namespace orrelin;

namespace {

// Padding is written in full, three bytes per digit; a column wider than this is no column.
constexpr int largestMinimumDigits = 32;

// Shared path of the functions that return text: `format` makes the text and writeText copies it
// out under the buffer rule. The text is made anew on each call, so asking for the size first and
// then fetching the text formats it twice.
template <typename Format>
orrelin_error formatted(Format format, char* buffer, size_t capacity, size_t* needed) {
    // Turns a bad buffer away before any formatting is done.
    if (buffer == nullptr && capacity > 0) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // The result of `format()` is a temporary that lives until writeText has returned, which is
    // long enough because writeText copies the bytes. Formatting happens inside the guarded call,
    // not before it.
    return c::guarded([&] { return c::writeText(format(), buffer, capacity, needed); });
}

// The fields are matched by position, so the order here must follow ThresholdRule's declaration;
// swapping `warning` and `critical` would still compile.
ThresholdRule cppRule(const orrelin_threshold_rule& rule) {
    return ThresholdRule{rule.enabled, rule.warning, rule.critical};
}

}  // namespace

extern "C" {

orrelin_error orrelin_format_percent(double fraction, int minimum_digits, char* buffer,
                                     size_t capacity, size_t* needed) {
    // Accepts 0 to 32. At three bytes per digit the widest column needs at most 96 bytes of
    // padding, while -1 or 33 returns ORRELIN_ERROR_INVALID_ARGUMENT and leaves `*needed`
    // untouched.
    if (minimum_digits < 0 || minimum_digits > largestMinimumDigits) {
        return ORRELIN_ERROR_INVALID_ARGUMENT;
    }
    // The lambda may capture by reference because `formatted` calls it before returning and does
    // not keep it.
    return formatted([&] { return Formatting::percent(fraction, minimum_digits); }, buffer,
                     capacity, needed);
}

orrelin_error orrelin_format_bytes(uint64_t count, bool binary, char* buffer, size_t capacity,
                                   size_t* needed) {
    return formatted([&] { return Formatting::bytes(count, binary); }, buffer, capacity, needed);
}

orrelin_error orrelin_format_rate(double bytes_per_second, char* buffer, size_t capacity,
                                  size_t* needed) {
    return formatted([&] { return Formatting::rate(bytes_per_second); }, buffer, capacity, needed);
}

orrelin_error orrelin_format_compact_rate(double bytes_per_second, char* buffer, size_t capacity,
                                          size_t* needed) {
    return formatted([&] { return Formatting::compactRate(bytes_per_second); }, buffer, capacity,
                     needed);
}

orrelin_error orrelin_format_duration(double seconds, char* buffer, size_t capacity,
                                      size_t* needed) {
    return formatted([&] { return Formatting::duration(seconds); }, buffer, capacity, needed);
}

orrelin_error orrelin_format_short_duration(double seconds, char* buffer, size_t capacity,
                                            size_t* needed) {
    return formatted([&] { return Formatting::shortDuration(seconds); }, buffer, capacity, needed);
}

orrelin_error orrelin_format_celsius(double degrees, char* buffer, size_t capacity,
                                     size_t* needed) {
    return formatted([&] { return Formatting::celsius(degrees); }, buffer, capacity, needed);
}

orrelin_error orrelin_format_rpm(double revolutions_per_minute, char* buffer, size_t capacity,
                                 size_t* needed) {
    return formatted([&] { return Formatting::rpm(revolutions_per_minute); }, buffer, capacity,
                     needed);
}

orrelin_error orrelin_format_clock_duration(int64_t minutes, char* buffer, size_t capacity,
                                            size_t* needed) {
    return formatted([&] { return Formatting::clockDuration(minutes); }, buffer, capacity, needed);
}

// The rule is converted for this one call and nothing is kept, so the caller may change or release
// it afterwards. The resulting level crosses to C by its raw number.
orrelin_error orrelin_threshold_rule_level(const orrelin_threshold_rule* rule, double value,
                                           bool low_is_bad, orrelin_alert_level* level) {
    if (rule == nullptr || level == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *level = static_cast<orrelin_alert_level>(rawValue(cppRule(*rule).level(value, low_is_bad)));
    return ORRELIN_OK;
}

// The checks run from the outside in, each with its own code: null pointers, encoding, JSON
// syntax, then the shape of the rule. `*rule` is written only after the last of them, so a failed
// call leaves the caller's rule unchanged.
orrelin_error orrelin_threshold_rule_from_json(const char* json, size_t length,
                                               orrelin_threshold_rule* rule) {
    if (json == nullptr || rule == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // `length` alone bounds the text, so it needs no terminator. A non-null pointer with length 0
    // passes the UTF-8 check and then fails as ORRELIN_ERROR_INVALID_JSON, since an empty text is
    // no JSON document.
    const std::string_view text(json, length);
    if (!c::isWellFormedUtf8(text)) {
        return ORRELIN_ERROR_INVALID_UTF8;
    }
    // JSON has no raw NUL anywhere, and the reader would take one for the end of the text.
    if (text.find('\0') != std::string_view::npos) {
        return ORRELIN_ERROR_INVALID_JSON;
    }
    return c::guarded([&] {
        // With exceptions turned off the parser reports bad syntax through a discarded value,
        // which keeps it apart from the exceptions caught below.
        const nlohmann::json document =
            nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (document.is_discarded()) {
            return ORRELIN_ERROR_INVALID_JSON;
        }
        ThresholdRule parsed;
        // The text is valid JSON by now, so a JSON exception here means that the document does not
        // describe a rule. It is caught inside the guarded body to give it a code of its own.
        try {
            from_json(document, parsed);
        } catch (const nlohmann::json::exception&) {
            return ORRELIN_ERROR_INVALID_RULE;
        }
        *rule = {parsed.enabled, parsed.warning, parsed.critical};
        return ORRELIN_OK;
    });
}

orrelin_error orrelin_threshold_rule_to_json(const orrelin_threshold_rule* rule, char* buffer,
                                             size_t capacity, size_t* needed) {
    if (rule == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // Building the document and dumping it both happen inside the lambda, and so within the
    // guarded call that `formatted` makes.
    return formatted(
        [&] {
            nlohmann::json document;
            to_json(document, cppRule(*rule));
            return document.dump();
        },
        buffer, capacity, needed);
}

}  // extern "C"
