// The record the sensor helper publishes for the monitor application: one sample of the SMC
// temperatures and fans with its time and the helper's version, and its JSON document form
// ("sensors.json"). The document is small, written on one line, and read strictly: a document
// that breaks any rule is unreadable as a whole, never half read.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/Samplers/Fans.hpp"
#include "OrrelinCore/Samplers/Temperatures.hpp"

namespace orrelin {

struct SensorFeed {
    // The only layout this library writes or accepts.
    static constexpr std::int64_t currentFormat = 1;

    std::int64_t format = currentFormat;       // layout version of the document the feed came from
    Date timestamp;                            // when the helper took the sample
    std::string helperVersion;                 // the writing helper's version text
    std::optional<Temperatures> temperatures;  // absent when the sampler had nothing to report
    std::optional<Fans> fans;                  // absent when the sampler had nothing to report

    // A feed of the current format; there is deliberately no way to construct another format.
    SensorFeed(Date timestamp, std::string helperVersion, std::optional<Temperatures> temperatures,
               std::optional<Fans> fans);

    bool operator==(const SensorFeed&) const = default;
};

// Thrown by encodeSensorFeed for a feed that has no JSON form. what() is a plain description
// of the offending value, e.g. "cannot encode the feed: celsius of TC0P is not a finite number".
class SensorFeedEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The feed as one JSON object in UTF-8: keys in the order format, timestamp, helperVersion,
// temperatures, fans (nested: readings; key, group, celsius, chip, label; index, rpm,
// minimumRPM, maximumRPM, chip, label); absent optionals and empty chip and label texts are left
// out, never written as null (a reader of an older feed finds none); no whitespace and no line
// feed at the end. The timestamp is written in UTC to the whole second ("2025-03-01T09:30:05Z"),
// so a fraction of a second is lost. Floats are written in the shortest form that reads back
// to the same 64-bit value (an integral value without ".0", negative zero as "-0.0"). In a text
// that is not valid UTF-8 each maximal ill-formed part is written as one U+FFFD, as the codec
// does for SMC key names (platform::replacingIllFormedUtf8).
// Throws SensorFeedEncodingError when a float is not finite or the timestamp falls outside the
// years 0000 to 9999; nothing is returned then, so a caller never writes part of a feed.
[[nodiscard]] std::string encodeSensorFeed(const SensorFeed& feed);

// Reads a JSON document into a feed (a leading UTF-8 byte-order mark is skipped). The whole text
// is the document: nothing but white space may follow it (a NUL byte included). Absent when the
// text is not JSON (including bytes that are not UTF-8), not an object, or when any required key is
// missing, null or of the wrong type: "format" and "index" must be JSON integers that fit in 64
// signed bits (1.0 is not one); floats may be any JSON number within the double range (1e400 is
// refused); "group" must be one of the eight group texts exactly; the timestamp must be an RFC 3339
// date-time (a fraction of the second and a numeric offset are accepted) whose instant the writer
// could write back (see parseRFC3339). Optional keys that are
// missing or null read as absent; unknown keys are ignored at every level; readings keep the order
// of the document. Two temperature readings of one key, or two fan readings of one index, make the
// document unreadable: the helper's samplers read each key and each fan once, so such a feed was
// not written by a sound helper, and which of the two readings is the sensor's cannot be known
// (kept, they would become two series of one name in every output). Any format number is returned
// as read: whether the layout is the current one is for the caller to judge. Never throws; any
// thread.
[[nodiscard]] std::optional<SensorFeed> decodeSensorFeed(std::string_view json);

}  // namespace orrelin
