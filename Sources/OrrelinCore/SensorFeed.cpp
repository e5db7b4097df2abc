#include "OrrelinCore/SensorFeed.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin {

SensorFeed::SensorFeed(Date timestamp, std::string helperVersion,
                       std::optional<Temperatures> temperatures, std::optional<Fans> fans)
    : format(currentFormat),
      timestamp(timestamp),
      helperVersion(std::move(helperVersion)),
      temperatures(std::move(temperatures)),
      fans(std::move(fans)) {}

namespace {

using nlohmann::json;

// Writes the document token by token. The key order is part of the file format, and floats
// need a form of their own: nlohmann writes 1840.0 as "1840.0", while the feed writes the
// shortest text that reads back to the same double, "1840". Strings are written with the
// platform's JSON escaping, the bytes nlohmann's serializer writes for them.
class DocumentWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Starts a member; its value follows without a separator.
    void key(std::string_view name) {
        separate();
        writeString(name);
        out_ += ':';
        first_ = true;
    }

    void string(std::string_view text) {
        separate();
        writeString(text);
    }

    void integer(std::int64_t value) {
        separate();
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }

    // `what` names the value in the error when it has no JSON form.
    void number(double value, const std::string& what) {
        if (!std::isfinite(value)) {
            throw SensorFeedEncodingError("cannot encode the feed: " + what +
                                          " is not a finite number");
        }
        separate();
        if (value == 0 && std::signbit(value)) {
            // "-0" would read back as the integer 0 and lose the sign.
            out_ += "-0.0";
            return;
        }
        // Shortest round-trip form, without locale. An integral result such as "1840" reads
        // back as a JSON integer, and converting that integer rounds to the same double as
        // parsing the text as a float would.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }

    [[nodiscard]] std::string take() && { return std::move(out_); }

private:
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_ = true;
    }

    void close(char bracket) {
        out_ += bracket;
        first_ = false;
    }

    // A comma before every value but the first of its object or array (a member's value
    // follows its key directly).
    void separate() {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
    }

    void writeString(std::string_view text) {
        // Repairing ill-formed UTF-8 keeps the helper publishing; the texts come from the build
        // and from SMC key names, which are decoded the same way. Written in place: a value of
        // the JSON library per text cost a few allocations each, a hundred a feed.
        platform::appendJSONString(out_, text);
    }

    std::string out_;
    bool first_ = true;
};

// The driver's names for a sensor, each member only when known.
void writeSensorName(DocumentWriter& writer, const std::string& chip, const std::string& label) {
    if (!chip.empty()) {
        writer.key("chip");
        writer.string(chip);
    }
    if (!label.empty()) {
        writer.key("label");
        writer.string(label);
    }
}

void writeTemperatures(DocumentWriter& writer, const Temperatures& temperatures) {
    writer.beginObject();
    writer.key("readings");
    writer.beginArray();
    for (const TemperatureReading& reading : temperatures.readings) {
        writer.beginObject();
        writer.key("key");
        writer.string(reading.key);
        writer.key("group");
        writer.string(rawValue(reading.group));
        writer.key("celsius");
        writer.number(reading.celsius, "celsius of " + reading.key);
        writeSensorName(writer, reading.chip, reading.label);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

void writeFans(DocumentWriter& writer, const Fans& fans) {
    writer.beginObject();
    writer.key("readings");
    writer.beginArray();
    for (const FanReading& reading : fans.readings) {
        const std::string fan = "fan " + std::to_string(reading.index);
        writer.beginObject();
        writer.key("index");
        writer.integer(reading.index);
        writer.key("rpm");
        writer.number(reading.rpm, "rpm of " + fan);
        if (reading.minimumRPM) {
            writer.key("minimumRPM");
            writer.number(*reading.minimumRPM, "minimumRPM of " + fan);
        }
        if (reading.maximumRPM) {
            writer.key("maximumRPM");
            writer.number(*reading.maximumRPM, "maximumRPM of " + fan);
        }
        writeSensorName(writer, reading.chip, reading.label);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

// --- Reading ---------------------------------------------------------------------------------
// Each reader returns absent for a value that breaks the rules; one absent value makes the whole
// document unreadable. nlohmann's get<>() converts between numbers and from booleans, so every
// reader checks the JSON type itself before taking the value.

const json* member(const json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::int64_t> asInteger(const json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        const auto raw = value->get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(raw);
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    return std::nullopt;  // a float such as 1.0, a boolean, a string, null, ...
}

std::optional<double> asFloat(const json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    // Integers convert to the nearest double, as the text would parse as a float. A number
    // beyond the double range (1e400) never gets here: the parser refuses the whole document.
    if (value->is_number_unsigned()) {
        return static_cast<double>(value->get<std::uint64_t>());
    }
    if (value->is_number_integer()) {
        return static_cast<double>(value->get<std::int64_t>());
    }
    if (value->is_number_float()) {
        return value->get<double>();
    }
    return std::nullopt;
}

std::optional<std::string> asString(const json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// The outer optional is absent when the document is unreadable; the inner one is the optional
// float itself (a missing key or null).
std::optional<std::optional<double>> asOptionalFloat(const json* value) {
    if (value == nullptr || value->is_null()) {
        return std::optional<double>{};
    }
    if (auto number = asFloat(value)) {
        return std::optional<double>{*number};
    }
    return std::nullopt;
}

// An optional text member: the outer optional is absent when the document is unreadable (a
// value that is not a string), the text empty when the member is missing or null.
std::optional<std::string> asOptionalString(const json* value) {
    if (value == nullptr || value->is_null()) {
        return std::string();
    }
    return asString(value);
}

// The "readings" array of a collection object, or absent when the value is not such an object.
const json* readingsOf(const json& collection) {
    if (!collection.is_object()) {
        return nullptr;
    }
    const json* readings = member(collection, "readings");
    return readings != nullptr && readings->is_array() ? readings : nullptr;
}

std::optional<Temperatures> asTemperatures(const json& collection) {
    const json* readings = readingsOf(collection);
    if (readings == nullptr) {
        return std::nullopt;
    }
    Temperatures result;  // the default constructor: the document's order is kept
    result.readings.reserve(readings->size());
    std::unordered_set<std::string> keys;
    for (const json& item : *readings) {
        if (!item.is_object()) {
            return std::nullopt;
        }
        auto key = asString(member(item, "key"));
        auto groupText = asString(member(item, "group"));
        auto celsius = asFloat(member(item, "celsius"));
        auto chip = asOptionalString(member(item, "chip"));
        auto label = asOptionalString(member(item, "label"));
        if (!key || !groupText || !celsius || !chip || !label) {
            return std::nullopt;
        }
        auto group = sensorGroupFromRawValue(*groupText);
        if (!group || !keys.insert(*key).second) {
            return std::nullopt;  // see decodeSensorFeed on a key read twice
        }
        result.readings.push_back(
            {std::move(*key), *group, *celsius, std::move(*chip), std::move(*label)});
    }
    return result;
}

std::optional<Fans> asFans(const json& collection) {
    const json* readings = readingsOf(collection);
    if (readings == nullptr) {
        return std::nullopt;
    }
    Fans result;  // the default constructor: the document's order is kept
    result.readings.reserve(readings->size());
    std::unordered_set<std::int64_t> indices;
    for (const json& item : *readings) {
        if (!item.is_object()) {
            return std::nullopt;
        }
        auto index = asInteger(member(item, "index"));
        auto rpm = asFloat(member(item, "rpm"));
        auto minimum = asOptionalFloat(member(item, "minimumRPM"));
        auto maximum = asOptionalFloat(member(item, "maximumRPM"));
        auto chip = asOptionalString(member(item, "chip"));
        auto label = asOptionalString(member(item, "label"));
        if (!index || !rpm || !minimum || !maximum || !chip || !label ||
            !indices.insert(*index).second) {
            return std::nullopt;
        }
        result.readings.push_back(
            {*index, *rpm, *minimum, *maximum, std::move(*chip), std::move(*label)});
    }
    return result;
}

// Reads an optional collection member: a missing key or null gives absent (the inner
// optional); any other value must be a readable collection, else the document is unreadable.
template <typename Collection, typename Read>
std::optional<std::optional<Collection>> optionalCollection(const json& object, const char* name,
                                                            Read read) {
    const json* value = member(object, name);
    if (value == nullptr || value->is_null()) {
        return std::optional<Collection>{};
    }
    if (auto collection = read(*value)) {
        return std::optional<Collection>{std::move(*collection)};
    }
    return std::nullopt;
}

std::optional<SensorFeed> decode(std::string_view text) {
    // nlohmann's lexer takes a NUL byte for the end of the input, so a document followed by a
    // NUL and anything at all would read as if the bytes after it were not there. JSON has no
    // place for a raw NUL (not even inside a string, where it must be escaped), so a text that
    // holds one is not a document.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // nlohmann's parser keeps its nesting on the heap and destroys deep values iteratively, so
    // a hostile document of deeply nested arrays costs memory in proportion to its size but
    // never exhausts the stack.
    const json document = json::parse(text.data(), text.data() + text.size(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    auto format = asInteger(member(document, "format"));
    auto timestampText = asString(member(document, "timestamp"));
    auto helperVersion = asString(member(document, "helperVersion"));
    if (!format || !timestampText || !helperVersion) {
        return std::nullopt;
    }
    auto timestamp = parseRFC3339(*timestampText);
    if (!timestamp) {
        return std::nullopt;
    }
    auto temperatures = optionalCollection<Temperatures>(document, "temperatures", asTemperatures);
    auto fans = optionalCollection<Fans>(document, "fans", asFans);
    if (!temperatures || !fans) {
        return std::nullopt;
    }
    SensorFeed feed(*timestamp, std::move(*helperVersion), std::move(*temperatures),
                    std::move(*fans));
    feed.format = *format;
    return feed;
}

}  // namespace

std::string encodeSensorFeed(const SensorFeed& feed) {
    const auto timestamp = rfc3339(feed.timestamp);
    if (!timestamp) {
        throw SensorFeedEncodingError(
            "cannot encode the feed: its timestamp lies outside the years 0000 to 9999");
    }
    DocumentWriter writer;
    writer.beginObject();
    writer.key("format");
    writer.integer(feed.format);
    writer.key("timestamp");
    writer.string(*timestamp);
    writer.key("helperVersion");
    writer.string(feed.helperVersion);
    if (feed.temperatures) {
        writer.key("temperatures");
        writeTemperatures(writer, *feed.temperatures);
    }
    if (feed.fans) {
        writer.key("fans");
        writeFans(writer, *feed.fans);
    }
    writer.endObject();
    return std::move(writer).take();
}

std::optional<SensorFeed> decodeSensorFeed(std::string_view json) {
    try {
        return decode(json);
    } catch (...) {
        // Only allocation can fail in there; a reader treats it like any unreadable document.
        return std::nullopt;
    }
}

}  // namespace orrelin
