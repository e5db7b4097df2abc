// The JSON writer against the JSON library it stands in for: every text and number it writes is
// the library's compact dump of the same value, byte for byte (its replace handler for bytes that
// are not UTF-8), and objects and arrays get their commas where the library puts them.
#include "OrrelinMonitor/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace orrelin::monitor {
namespace {

using nlohmann::json;

std::string written(std::string_view text) {
    std::string out;
    JSONWriter(out).string(text);
    return out;
}

std::string written(double value) {
    std::string out;
    JSONWriter(out).number(value);
    return out;
}

// What the monitor's line held for the text before it had a writer of its own.
std::string libraryDump(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// All 256 one-byte texts, and every byte pair: control characters, quotes, backslashes, DEL,
// stray continuation bytes and lead bytes cut short, alone and next to each other.
TEST(JSONWriterTests, EveryByteAndEveryPairOfBytesAsTheLibraryDumpsThem) {
    for (int first = 0; first < 256; ++first) {
        const std::string one(1, static_cast<char>(first));
        ASSERT_EQ(written(one), libraryDump(one)) << "byte " << first;
        for (int second = 0; second < 256; ++second) {
            const std::string two{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(written(two), libraryDump(two)) << "bytes " << first << ' ' << second;
        }
    }
}

TEST(JSONWriterTests, TextsAsTheLibraryDumpsThem) {
    struct Row {
        const char* name;
        std::string text;
        std::string expected;  // spelled out where it shows the rule
    };
    const Row rows[] = {
        {"empty", "", R"("")"},
        {"plain", "en0", R"("en0")"},
        {"short escapes", "\b\t\n\f\r\"\\", R"("\b\t\n\f\r\"\\")"},
        {"other controls in lower-case hex", std::string("\x00\x01\x1f", 3),
         R"("\u0000\u0001\u001f")"},
        {"DEL and the solidus stay", "\x7f/", "\"\x7f/\""},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"a lead byte cut short is one replacement", "a\xe2\x82z", "\"a\xef\xbf\xbdz\""},
        {"an overlong form is two", "\xc0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"a surrogate is three", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"above U+10FFFF is four", "\xf4\x90\x80\x80",
         "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"cut short at the end", "x\xf0\x9f\x98", "\"x\xef\xbf\xbd\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(written(row.text), row.expected);
        EXPECT_EQ(written(row.text), libraryDump(row.text));
    }
    // Long texts of random bytes, and of random ASCII, which mixes escapes into plain runs.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2'000; ++i) {
        std::string text;
        const unsigned range = i % 2 == 0 ? 256 : 128;
        for (std::size_t length = random() % 64; length > 0; --length) {
            text.push_back(static_cast<char>(random() % range));
        }
        ASSERT_EQ(written(text), libraryDump(text)) << i;
    }
}

TEST(JSONWriterTests, NumbersAsTheLibraryDumpsThem) {
    struct Row {
        const char* name;
        double value;
        const char* expected;
    };
    const Row rows[] = {
        {"zero keeps its point", 0.0, "0.0"},
        {"negative zero", -0.0, "-0.0"},
        {"a whole number", 1'500'000.0, "1500000.0"},
        {"a fraction", 0.25, "0.25"},
        {"shortest round trip", 0.1, "0.1"},
        {"seventeen digits", 0.41584270432811743, "0.41584270432811743"},
        {"small", 0.0001, "0.0001"},
        {"smaller takes an exponent", 0.00001, "1e-05"},
        {"large takes an exponent", 1e20, "1e+20"},
        {"the smallest subnormal", 5e-324, "5e-324"},
        {"the largest double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {"not a number is null", std::numeric_limits<double>::quiet_NaN(), "null"},
        {"infinity is null", -std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(written(row.value), row.expected);
        EXPECT_EQ(written(row.value), json(row.value).dump());
    }
    // Doubles of every kind, as random bit patterns.
    std::mt19937_64 random(11);
    for (int i = 0; i < 100'000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        ASSERT_EQ(written(value), json(value).dump()) << bits;
    }
}

TEST(JSONWriterTests, WholeNumbersTruthValuesAndNull) {
    std::string out;
    JSONWriter writer(out);
    writer.beginArray();
    writer.integer(std::numeric_limits<std::int64_t>::min());
    writer.integer(std::numeric_limits<std::uint64_t>::max());
    writer.integer(0);
    writer.boolean(true);
    writer.boolean(false);
    writer.null();
    writer.endArray();
    EXPECT_EQ(out, "[-9223372036854775808,18446744073709551615,0,true,false,null]");
    EXPECT_EQ(out, json::parse(out).dump());
}

// Commas between members and elements and none after the last, at every depth, and empty
// objects and arrays; the writer appends to what the string holds.
TEST(JSONWriterTests, PlacesCommasAsTheLibraryDoes) {
    std::string out = "kept:";
    JSONWriter writer(out);
    writer.beginObject();
    writer.name("a");
    writer.beginArray();
    writer.integer(1);
    writer.beginObject();
    writer.name("b");
    writer.beginArray();
    writer.endArray();
    writer.endObject();
    writer.beginObject();
    writer.endObject();
    writer.string("x");
    writer.endArray();
    writer.name("c");
    writer.beginObject();
    writer.name("d\"e");
    writer.number(2.5);
    writer.name("f");
    writer.null();
    writer.endObject();
    writer.endObject();
    const std::string expected = R"({"a":[1,{"b":[]},{},"x"],"c":{"d\"e":2.5,"f":null}})";
    EXPECT_EQ(out, "kept:" + expected);
    EXPECT_EQ(nlohmann::ordered_json::parse(expected).dump(), expected);
}

}  // namespace
}  // namespace orrelin::monitor
