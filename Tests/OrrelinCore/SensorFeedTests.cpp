/*
 * Checks both directions of the feed's JSON form: encodeSensorFeed from a SensorFeed to text, and
 * decodeSensorFeed from text to an optional SensorFeed. exampleFeed and exampleDocument are the
 * same feed in its two forms, apart from the fraction of a second that the text drops, and several
 * tests start from one or the other. Most tests walk a table of rows and put the row into a
 * SCOPED_TRACE, so a failure says which case broke. The string builders in the second half wrap
 * one changed fragment in an otherwise valid document. The shared strings are constant and each
 * test builds its own feeds, so the tests do not depend on their order.
 */
#include "Support/JSONSchema.hpp"
#include "OrrelinCore/SensorFeed.hpp"

#include <bit>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Support/Dates.hpp"

namespace orrelin {
namespace {

using namespace std::chrono;

using testing::at;

// Collections built from the field keep the given order, as a decoded document does.
Temperatures temperatures(std::vector<TemperatureReading> readings) {
    Temperatures result;
    result.readings = std::move(readings);
    return result;
}

// The parameter type lets callers pass braced rows, whose values go by position: index, rpm,
// minimum, maximum, then chip and label. {3, 2000.25, 1200, std::nullopt} is therefore fan 3 with
// a minimum of 1200 and no maximum.
Fans fans(std::vector<FanReading> readings) {
    Fans result;
    result.readings = std::move(readings);
    return result;
}

// One CPU temperature and two fans, the second without limits, taken at 09:30:05.734.
SensorFeed exampleFeed() {
    // The last argument of at() counts microseconds, so 734000 is 0.734 s. Because the document
    // keeps only 09:30:05, this feed never equals its own decoded text; a test that wants equality
    // must cut the timestamp first.
    return SensorFeed(at(2025, 3, 1, 9, 30, 5, 734000), "1.4",
                      temperatures({{"TC0P", SensorGroup::cpu, 48.5}}),
                      fans({{0, 1840, 1200, 5700}, {1, 0, std::nullopt, std::nullopt}}));
}

// The encoder must produce this text byte for byte, so key order and the lack of white space
// matter. The second fan shows that limits without a value are left out rather than written as
// null. The adjacent literals join without a line break.
const std::string exampleDocument =
    R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4",)"
    R"("temperatures":{"readings":[{"key":"TC0P","group":"CPU","celsius":48.5}]},)"
    R"("fans":{"readings":[{"index":0,"rpm":1840,"minimumRPM":1200,"maximumRPM":5700},)"
    R"({"index":1,"rpm":0}]}})";

// Both checks compare with a literal 1, so raising the format number fails here as well as in the
// documents spelled out below, which all have to change together.
TEST(SensorFeedTests, ConstructorSetsTheCurrentFormat) {
    const SensorFeed feed(Date{}, "dev", std::nullopt, std::nullopt);
    EXPECT_EQ(feed.format, 1);
    EXPECT_EQ(SensorFeed::currentFormat, 1);
}

// Comparing the whole text pins down key order, number style and escaping at once. A double with
// an integral value is written without a fraction: 48 stays 48, while 2000.25 keeps its digits.
TEST(SensorFeedTests, EncodesDocumentsExactly) {
    struct Row {
        const char* name;
        SensorFeed feed;
        std::string document;
    };
    const Date whole = at(2025, 3, 1, 9, 30, 5);
    // Only the worked example has a fraction of a second, so it alone shows 05.734 being cut to
    // 05. In the last row the two bytes of β pass through unchanged, byte 01 becomes an escape,
    // and the lone byte FF turns into the three bytes EF BF BD. The decoder is stricter: it
    // refuses a document holding such a byte. Take care when editing these literals, since a \x
    // escape swallows every hexadecimal digit that follows it.
    const Row rows[] = {
        {"worked example", exampleFeed(), exampleDocument},
        {"nothing reported: three keys", SensorFeed(whole, "dev", std::nullopt, std::nullopt),
         R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"dev"})"},
        {"empty collections are written, not left out",
         SensorFeed(whole, "dev", Temperatures{}, Fans{}),
         R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"dev",)"
         R"("temperatures":{"readings":[]},"fans":{"readings":[]}})"},
        {"minimum without maximum",
         SensorFeed(whole, "dev", std::nullopt, fans({{3, 2000.25, 1200, std::nullopt}})),
         R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"dev",)"
         R"("fans":{"readings":[{"index":3,"rpm":2000.25,"minimumRPM":1200}]}})"},
        {"maximum without minimum, list order kept",
         SensorFeed(whole, "dev", std::nullopt,
                    fans({{2, 1, std::nullopt, 6000}, {-1, 0.5, std::nullopt, std::nullopt}})),
         R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"dev",)"
         R"("fans":{"readings":[{"index":2,"rpm":1,"maximumRPM":6000},{"index":-1,"rpm":0.5}]}})"},
        {"the driver's chip and label after the figures, only where known",
         SensorFeed(whole, "dev",
                    temperatures({{"TC00", SensorGroup::cpu, 48, "coretemp", "Package id 0"},
                                  {"Ts00", SensorGroup::enclosure, 31, "/sys/devices/x", ""}}),
                    fans({{3, 830, std::nullopt, std::nullopt, "nct6779", "Front intake"}})),
         R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"dev",)"
         R"("temperatures":{"readings":[{"key":"TC00","group":"CPU","celsius":48,)"
         R"("chip":"coretemp","label":"Package id 0"},)"
         R"({"key":"Ts00","group":"Enclosure","celsius":31,"chip":"/sys/devices/x"}]},)"
         R"("fans":{"readings":[{"index":3,"rpm":830,"chip":"nct6779","label":"Front intake"}]}})"},
        {"texts escaped; invalid UTF-8 becomes U+FFFD",
         SensorFeed(whole, "\"β\"\\\n\x01\xff", std::nullopt, std::nullopt),
         "{\"format\":1,\"timestamp\":\"2025-03-01T09:30:05Z\","
         "\"helperVersion\":\"\\\"\xce\xb2\\\"\\\\\\n\\u0001\xef\xbf\xbd\"}"},
    };
    // Gathers the encoded documents one to a line. Line breaks inside texts are escaped, so a
    // document never spans two lines.
    std::string documents;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encodeSensorFeed(row.feed), row.document);
        // Encodes again instead of adding row.document, so the schema judges what the encoder
        // really wrote even when the comparison above has failed.
        documents += encodeSensorFeed(row.feed) + "\n";
    }
    // Runs after the loop, outside the row's trace, so a failure here does not name the row.
    EXPECT_TRUE(testing::matchesSchema(documents, testing::JSONSchema::sensorFeed));
}

TEST(SensorFeedTests, FloatsReadBackToTheSameBits) {
    // 0.30000000000000004 needs all 17 digits; with 16 it would read back as 0.3. 1e23 lies
    // exactly halfway between two doubles, so that text gives the same bits only if the reader
    // breaks the tie to even, as the literal here does. The large integral values check that a
    // number is not forced through a 64-bit integer on its way back.
    const double values[] = {
        0.1,
        48.5,
        0.30000000000000004,
        1e-300,
        5e-324,                   // the smallest subnormal
        2.2250738585072014e-308,  // the smallest normal
        1.7976931348623157e308,
        -1.7976931348623157e308,
        0.0,
        -0.0,  // "-0" would read back as the integer 0, losing the sign
        1e23,
        1e16,
        9007199254740993.0,      // rounds to 2^53: an integral text of 16 digits
        9223372036854775808.0,   // 2^63: integral text just beyond the signed 64-bit range
        -9223372036854775808.0,  // -2^63: the most negative 64-bit integer
        18446744073709551616.0,  // 2^64: integral text beyond the unsigned 64-bit range
        123456789012345678901234567890.0,
    };
    for (const double value : values) {
        SCOPED_TRACE(value);
        // The same value goes through all four floating-point fields. Negative and enormous speeds
        // pass too, so neither direction checks whether a figure is plausible, only whether it is
        // finite.
        const SensorFeed feed(at(2025, 3, 1, 9, 30, 5), "dev",
                              temperatures({{"TC0P", SensorGroup::cpu, value}}),
                              fans({{0, value, value, value}}));
        const auto read = decodeSensorFeed(encodeSensorFeed(feed));
        // Must be an ASSERT: the lines below dereference the result, which is undefined for an
        // empty optional.
        ASSERT_TRUE(read);
        const FanReading& fan = read->fans->readings.at(0);
        for (const double back : {read->temperatures->readings.at(0).celsius, fan.rpm,
                                  *fan.minimumRPM, *fan.maximumRPM}) {
            // Compares bits because 0.0 == -0.0 is true, and a plain comparison would miss a lost
            // sign.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value));
        }
    }
}

// Encoding reports a value that JSON cannot hold by throwing, and the message names the field and
// the reading at fault. These texts are compared in full, so rewording one means changing it here
// too.
TEST(SensorFeedTests, FeedsWithoutJSONFormCannotBeEncoded) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        SensorFeed feed;
        const char* message;
    };
    // Appends the bad fan behind the two good ones. It stands at position 2 but has index 7, so
    // the expected message proves that the index is reported, not the position.
    auto withFan = [](FanReading fan) {
        SensorFeed feed = exampleFeed();
        feed.fans->readings.push_back(fan);
        return feed;
    };
    // The two dates used are the first second after the year 9999 and the last second before the
    // year 0000, the nearest whole seconds outside the range.
    auto withTimestamp = [](Date date) {
        SensorFeed feed = exampleFeed();
        feed.timestamp = date;
        return feed;
    };
    // The bad reading follows a valid TC0P, so the encoder has to look past the first reading and
    // name the right key.
    SensorFeed nanTemperature = exampleFeed();
    nanTemperature.temperatures->readings.push_back({"TG0D", SensorGroup::gpu, nan});
    // Each fan row keeps the fields before the bad one finite. In {7, 1, 0, nan}, rpm and the
    // minimum pass, so the error can only come from the maximum.
    const Row rows[] = {
        {nanTemperature, "cannot encode the feed: celsius of TG0D is not a finite number"},
        {withFan({7, infinity, std::nullopt, std::nullopt}),
         "cannot encode the feed: rpm of fan 7 is not a finite number"},
        {withFan({7, 1, -infinity, std::nullopt}),
         "cannot encode the feed: minimumRPM of fan 7 is not a finite number"},
        {withFan({7, 1, 0, nan}),
         "cannot encode the feed: maximumRPM of fan 7 is not a finite number"},
        {withTimestamp(at(10000, 1, 1, 0, 0, 0)),
         "cannot encode the feed: its timestamp lies outside the years 0000 to 9999"},
        {withTimestamp(at(-1, 12, 31, 23, 59, 59)),
         "cannot encode the feed: its timestamp lies outside the years 0000 to 9999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // Only SensorFeedEncodingError is caught. Another exception type leaves the test body and
        // GoogleTest reports it as a failure; no exception at all reaches ADD_FAILURE.
        try {
            (void)encodeSensorFeed(row.feed);
            ADD_FAILURE() << "encoded";
        } catch (const SensorFeedEncodingError& error) {
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

TEST(SensorFeedTests, RoundTripKeepsWholeSecondsOnly) {
    SensorFeed whole = exampleFeed();
    // Cuts 05.734 to 05, the precision the text keeps, so that the whole feed can be compared
    // after the round trip.
    whole.timestamp = floor<seconds>(whole.timestamp);
    // Adds the mixed case: the example already has one fan with both limits and one with neither.
    whole.fans->readings.push_back({2, 1500, 1000, std::nullopt});
    // An empty optional is unequal to any feed, so a refused document fails here without a
    // separate check.
    EXPECT_EQ(decodeSensorFeed(encodeSensorFeed(whole)), whole);

    const SensorFeed fractional = exampleFeed();  // 09:30:05.734
    const auto read = decodeSensorFeed(encodeSensorFeed(fractional));
    ASSERT_TRUE(read);
    EXPECT_NE(*read, fractional);
    EXPECT_EQ(read->timestamp, at(2025, 3, 1, 9, 30, 5));
}

// Documents built around one changed part, so each row shows exactly what it breaks.
const std::string head = R"("format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")";

// Adds nothing but the braces, for rows that change or drop one of the three required keys and so
// cannot use head.
std::string object(const std::string& members) {
    return "{" + members + "}";
}
// The argument is the whole content of the array, so several readings can be passed, separated by
// commas.
std::string withTemperature(const std::string& reading) {
    return "{" + head + R"(,"temperatures":{"readings":[)" + reading + "]}}";
}
// Builds text, unlike the lambda of the same name in the encoding test, which builds a SensorFeed.
std::string withFan(const std::string& reading) {
    return "{" + head + R"(,"fans":{"readings":[)" + reading + "]}}";
}
// Supplies the comma after head itself, so the member must be neither empty nor start with one.
std::string withMember(const std::string& member) {
    return "{" + head + "," + member + "}";
}

// Checks only whether a document is accepted; the decoded values are compared in the next test. A
// refusal must come back as an empty optional, since an exception would fail the test.
TEST(SensorFeedTests, ReadsOnlyDocumentsThatKeepEveryRule) {
    struct Row {
        // A std::string because some rows contain NUL bytes. Those pieces are built with an
        // explicit length, such as 14 for the NUL, the 12 characters of {"format":2} and the byte
        // FF; without it the text would end at the NUL and the row would test something else.
        std::string document;
        bool readable;
    };
    // Used unterminated, closed, and as the value of an unknown key. The last is a valid feed and
    // must be accepted, so a nesting limit below this depth would fail the test as surely as a
    // stack overflow.
    const std::string deep(100000, '[');
    // Offsets are applied before the year is checked: 00:30+01:00 on the first day of year 0 is
    // 23:30 in year -1 and refused, while 01:00+01:00 is exactly midnight and accepted. format and
    // index must be written as integers, so 1.0 is refused, yet celsius takes 48 as well as 48.5.
    // index spans the signed 64-bit range: 9223372036854775807 passes and one more does not. Keys
    // are told apart by case, so TC0P and TC0p may stand together.
    const Row rows[] = {
        // Not a feed object at all.
        {"", false},
        {"null", false},
        {"[]", false},
        {"42", false},
        {"{}", false},
        {exampleDocument + "x", false},
        {exampleDocument + exampleDocument, false},
        // The whole byte range is the document: only white space may follow it. A NUL byte
        // does not end the input early, wherever it stands.
        {exampleDocument + " \t\r\n", true},
        {exampleDocument + std::string("\0", 1), false},
        {exampleDocument + std::string("\0{\"format\":2}\xff", 14), false},
        {exampleDocument + std::string(" \0 ", 3), false},
        {std::string("\0", 1) + exampleDocument, false},
        {deep, false},  // unterminated: nesting must not exhaust the stack
        {deep + std::string(100000, ']'), false},
        {withMember(R"("extra":)" + deep + std::string(100000, ']')), true},
        // Top-level keys.
        {object(R"("timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"), false},
        {object(R"("format":1,"helperVersion":"1.4")"), false},
        {object(R"("format":1,"timestamp":"2025-03-01T09:30:05Z")"), false},
        {object(R"("format":1.0,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"), false},
        {object(R"("format":1.5,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"), false},
        {object(R"("format":1e0,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"), false},
        {object(R"("format":true,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"),
         false},
        {object(R"("format":"1","timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"), false},
        {object(R"("format":null,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"),
         false},
        {object(R"("format":2,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1.4")"), true},
        {object(R"("format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":1.4)"), false},
        {object(R"("format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":null)"), false},
        {object("\"format\":1,\"timestamp\":\"2025-03-01T09:30:05Z\",\"helperVersion\":\"\xff\""),
         false},
        {object("\"format\":1,\"timestamp\":\"2025-03-01T09:30:05Z\",\"helperVersion\":\"\xc3\""),
         false},
        // Dates.
        {object(R"("format":1,"timestamp":1740821405,"helperVersion":"1.4")"), false},
        {object(R"("format":1,"timestamp":"2025-03-01T09:30:05","helperVersion":"1.4")"), false},
        {object(R"("format":1,"timestamp":"2025-03-01 09:30:05Z","helperVersion":"1.4")"), false},
        {object(R"("format":1,"timestamp":"10000-01-01T00:00:00Z","helperVersion":"1.4")"), false},
        {object(R"("format":1,"timestamp":"-0001-12-31T00:00:00Z","helperVersion":"1.4")"), false},
        {object(R"("format":1,"timestamp":"0000-01-01T00:00:00Z","helperVersion":"1.4")"), true},
        {object(R"("format":1,"timestamp":"9999-12-31T23:59:59Z","helperVersion":"1.4")"), true},
        // An offset that moves the instant out of the years the writer can write.
        {object(R"("format":1,"timestamp":"0000-01-01T00:30:00+01:00","helperVersion":"1.4")"),
         false},
        {object(R"("format":1,"timestamp":"9999-12-31T23:30:00-01:00","helperVersion":"1.4")"),
         false},
        {object(R"("format":1,"timestamp":"0000-01-01T01:00:00+01:00","helperVersion":"1.4")"),
         true},
        // Collections.
        {withMember(R"("temperatures":null,"fans":null)"), true},
        {withMember(R"("temperatures":{})"), false},
        {withMember(R"("temperatures":[])"), false},
        {withMember(R"("temperatures":{"readings":null})"), false},
        {withMember(R"("temperatures":{"readings":{}})"), false},
        {withMember(R"("fans":{"readings":[1]})"), false},
        {withMember(R"("fans":"none")"), false},
        // Temperature readings.
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":48})"), true},
        {withTemperature(R"({"group":"CPU","celsius":48.5})"), false},
        {withTemperature(R"({"key":5,"group":"CPU","celsius":48.5})"), false},
        {withTemperature(R"({"key":"TC0P","group":"cpu","celsius":48.5})"), false},
        {withTemperature(R"({"key":"TC0P","group":"CPU ","celsius":48.5})"), false},
        {withTemperature(R"({"key":"TC0P","group":null,"celsius":48.5})"), false},
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":"48.5"})"), false},
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":true})"), false},
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":null})"), false},
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":1e400})"), false},
        {withTemperature(R"({"key":"TC00","group":"CPU","celsius":48,"chip":"coretemp"})"), true},
        {withTemperature(R"({"key":"TC00","group":"CPU","celsius":48,"chip":7})"), false},
        {withTemperature(R"({"key":"TC00","group":"CPU","celsius":48,"label":["Core 0"]})"), false},
        // Fan readings.
        {withFan(R"({"index":9223372036854775807,"rpm":1})"), true},
        {withFan(R"({"index":-9223372036854775808,"rpm":1})"), true},
        {withFan(R"({"index":9223372036854775808,"rpm":1})"), false},
        {withFan(R"({"index":18446744073709551616,"rpm":1})"), false},
        {withFan(R"({"index":-9223372036854775809,"rpm":1})"), false},
        {withFan(R"({"index":1.5,"rpm":1})"), false},
        {withFan(R"({"index":1.0,"rpm":1})"), false},
        {withFan(R"({"index":"0","rpm":1})"), false},
        {withFan(R"({"index":false,"rpm":1})"), false},
        {withFan(R"({"index":0})"), false},
        {withFan(R"({"index":0,"rpm":1,"minimumRPM":"1200"})"), false},
        {withFan(R"({"index":0,"rpm":1,"maximumRPM":false})"), false},
        {withFan(R"({"index":0,"rpm":1,"minimumRPM":null,"maximumRPM":null})"), true},
        {withFan(R"({"index":0,"rpm":1,"label":"Left side","chip":"applesmc"})"), true},
        {withFan(R"({"index":0,"rpm":1,"label":false})"), false},
        // One reading per key and per fan: a second one (even an equal one) is refused, since
        // either would make a second series of one name.
        {withFan(R"({"index":0,"rpm":1},{"index":1,"rpm":1})"), true},
        {withFan(R"({"index":0,"rpm":1},{"index":0,"rpm":2})"), false},
        {withFan(R"({"index":3,"rpm":1},{"index":0,"rpm":1},{"index":3,"rpm":1})"), false},
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":40},)"
                         R"({"key":"TC0p","group":"CPU","celsius":40})"),
         true},
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":40},)"
                         R"({"key":"TC0P","group":"CPU","celsius":41})"),
         false},
        {withTemperature(R"({"key":"TC0P","group":"CPU","celsius":40},)"
                         R"({"key":"TC0P","group":"GPU","celsius":40})"),
         false},
    };
    for (const Row& row : rows) {
        // Keeps the trace short, as the nested rows run to 100000 characters and more. Rows that
        // only append to exampleDocument share their first 160 characters and so show the same
        // trace.
        SCOPED_TRACE(row.document.substr(0, 160));
        EXPECT_EQ(decodeSensorFeed(row.document).has_value(), row.readable);
    }
}

// Complements the acceptance table by comparing whole feeds, so a value put into the wrong field
// or a changed order fails.
TEST(SensorFeedTests, DecodesWhatTheDocumentSays) {
    struct Row {
        const char* name;
        std::string document;
        SensorFeed feed;
    };
    const Date whole = at(2025, 3, 1, 9, 30, 5);
    // Needed because the constructor sets the current format. The decoder passes format 2 through;
    // it is SensorFeedStore::read that turns such a feed away.
    auto withFormat = [](SensorFeed feed, std::int64_t format) {
        feed.format = format;
        return feed;
    };
    SensorFeed example = exampleFeed();
    example.timestamp = whole;
    // Decoding keeps a fraction although encoding writes none: 10:30:05.25+01:00 becomes 09:30:05
    // and 250000 microseconds in UTC. A null limit, chip or collection gives the same feed as one
    // left out.
    const Row rows[] = {
        {"worked example", exampleDocument, example},
        {"keys in any order, unknown keys dropped, null collections absent",
         R"({"fans":null,"later":{"x":[1,2]},"helperVersion":"1.4","temperatures":null,)"
         R"("timestamp":"2025-03-01T09:30:05Z","format":1})",
         SensorFeed(whole, "1.4", std::nullopt, std::nullopt)},
        {"readings keep the document's order; unknown nested keys dropped",
         withMember(
             R"("temperatures":{"readings":[{"key":"TG0D","group":"GPU","celsius":60,"x":1},)"
             R"({"key":"TC0P","group":"Wi-Fi","celsius":-4.25}],"more":true},)"
             R"("fans":{"readings":[{"index":2,"rpm":1,"minimumRPM":null,"extra":"y"},)"
             R"({"index":0,"maximumRPM":6000,"rpm":2}]})"),
         SensorFeed(
             whole, "1.4",
             temperatures({{"TG0D", SensorGroup::gpu, 60}, {"TC0P", SensorGroup::wireless, -4.25}}),
             fans({{2, 1, std::nullopt, std::nullopt}, {0, 2, std::nullopt, 6000}}))},
        {"chip and label read where present, strings or null",
         withMember(R"("temperatures":{"readings":[{"key":"TC00","group":"CPU","celsius":48,)"
                    R"("chip":"coretemp","label":"Core 0"},)"
                    R"({"key":"TC01","group":"CPU","celsius":47,"chip":null}]},)"
                    R"("fans":{"readings":[{"index":0,"rpm":2,"label":"Left side"}]})"),
         SensorFeed(whole, "1.4",
                    temperatures({{"TC00", SensorGroup::cpu, 48, "coretemp", "Core 0"},
                                  {"TC01", SensorGroup::cpu, 47}}),
                    fans({{0, 2, std::nullopt, std::nullopt, "", "Left side"}}))},
        {"date with a fraction and an offset",
         object(R"("format":1,"timestamp":"2025-03-01T10:30:05.25+01:00","helperVersion":"")"),
         SensorFeed(at(2025, 3, 1, 9, 30, 5, 250000), "", std::nullopt, std::nullopt)},
        {"other formats are read as they are",
         object(R"("format":2,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"9")"),
         withFormat(SensorFeed(whole, "9", std::nullopt, std::nullopt), 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decodeSensorFeed(row.document), row.feed);
    }
}

}  // namespace
}  // namespace orrelin
