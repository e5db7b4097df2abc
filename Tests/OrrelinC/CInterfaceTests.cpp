// The C interface from C++, as a C++ caller of the header would use it: every call's refusal of
// bad input (a clear code, the outputs untouched), the buffer rule of the texts, and the records
// against what the C++ library gives for the same input.
#include <orrelin.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrrelinCore/Formatting.hpp"
#include "OrrelinCore/SensorFeed.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinCore/Thresholds.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/Dates.hpp"

namespace {

using namespace orrelin;
// Inside the unnamed namespace this name hides the C library's nan function. It stands for a
// refused interval, a figure to format and a threshold limit. NaN compares unequal even to itself,
// so no test here may check it with EXPECT_EQ.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Each row runs one creation with an output that already holds a marker, so a refusal shows both
// in the code and in the marker still being there. The rows also fix the order of the checks: a
// NaN interval with source 7 is reported as a bad interval, not as a bad source.
TEST(CInterfaceTests, SamplerCreationRefusesBadArgumentsAndMakesNothing) {
    struct Row {
        const char* name;
        double interval;
        // Kept as an int so that a row can hold a number that names no source, such as 2 or -1. It
        // is turned into the enumeration only at the call.
        int source;
        const char* feedPath;
        orrelin_error expected;
    };
    // Negative zero has to pass because it compares equal to zero, so a check for "less than zero"
    // lets it through. The feed row names a file that does not exist and still expects success:
    // creating a sampler does not need the feed to be there.
    const Row rows[] = {
        {"negative interval", -1, ORRELIN_SENSOR_SOURCE_DIRECT, nullptr,
         ORRELIN_ERROR_INVALID_INTERVAL},
        {"negative zero is zero", -0.0, ORRELIN_SENSOR_SOURCE_DIRECT, nullptr, ORRELIN_OK},
        {"NaN interval", nan, ORRELIN_SENSOR_SOURCE_DIRECT, nullptr,
         ORRELIN_ERROR_INVALID_INTERVAL},
        {"infinite interval", inf, ORRELIN_SENSOR_SOURCE_DIRECT, nullptr,
         ORRELIN_ERROR_INVALID_INTERVAL},
        {"minus infinite interval", -inf, ORRELIN_SENSOR_SOURCE_DIRECT, nullptr,
         ORRELIN_ERROR_INVALID_INTERVAL},
        {"source past the enumeration", 60, 2, nullptr, ORRELIN_ERROR_INVALID_SENSOR_SOURCE},
        {"negative source", 60, -1, "/tmp/sensors.json", ORRELIN_ERROR_INVALID_SENSOR_SOURCE},
        {"feed without a path", 60, ORRELIN_SENSOR_SOURCE_FEED, nullptr,
         ORRELIN_ERROR_NULL_ARGUMENT},
        {"interval checked before source", nan, 7, nullptr, ORRELIN_ERROR_INVALID_INTERVAL},
        {"feed", 0, ORRELIN_SENSOR_SOURCE_FEED, "/nonexistent/sensors.json", ORRELIN_OK},
        {"direct ignores a path", 1e9, ORRELIN_SENSOR_SOURCE_DIRECT, "ignored", ORRELIN_OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The variable is given its own address, which is not null and cannot be the address of a
        // sampler the library makes while the variable is alive. It is only compared, never
        // followed.
        orrelin_sampler* untouched = reinterpret_cast<orrelin_sampler*>(&untouched);
        orrelin_sampler* sampler = untouched;
        EXPECT_EQ(orrelin_sampler_create(row.interval,
                                         static_cast<orrelin_sensor_source_kind>(row.source),
                                         row.feedPath, &sampler),
                  row.expected);
        // A created sampler belongs to the caller and has to be destroyed. The ASSERT stops the
        // test before the destroy call if the output still holds the marker, which is no sampler
        // at all.
        if (row.expected == ORRELIN_OK) {
            ASSERT_NE(sampler, untouched);
            orrelin_sampler_destroy(sampler);
        } else {
            EXPECT_EQ(sampler, untouched);
        }
    }
    // The other arguments are good here, so the refusal can only come from the missing output
    // pointer.
    EXPECT_EQ(orrelin_sampler_create(60, ORRELIN_SENSOR_SOURCE_DIRECT, nullptr, nullptr),
              ORRELIN_ERROR_NULL_ARGUMENT);
}

// The process count and its refresh interval are checked as the volumes' interval is, and a
// refused setting leaves the sampler as it was: still without processes.
TEST(CInterfaceTests, ProcessSettingRefusesIntervalsThatAreNoDuration) {
    // The feed source with a file that does not exist keeps real sensors out of this test.
    // Creation and sampling both succeed without the file.
    orrelin_sampler* sampler = nullptr;
    ASSERT_EQ(orrelin_sampler_create(60, ORRELIN_SENSOR_SOURCE_FEED, "/nonexistent/sensors.json",
                                     &sampler),
              ORRELIN_OK);
    struct Row {
        const char* name;
        double interval;
    };
    // Each element is spelled as a Row because a range-for over a braced list has to deduce one
    // element type from it. The rows are finite and infinite negatives, positive infinity and NaN,
    // all with a process count of 5 that would be fine by itself.
    for (const Row& row : {Row{"negative", -0.5}, Row{"NaN", nan}, Row{"infinite", inf},
                           Row{"minus infinite", -inf}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(orrelin_sampler_set_processes(sampler, 5, row.interval),
                  ORRELIN_ERROR_INVALID_INTERVAL);
    }
    // More than one snapshot is taken because some figures appear only from the second one on, as
    // the CPU figures do, so a setting that had slipped through might not show in the first.
    for (int n = 0; n < 3; ++n) {
        orrelin_snapshot* snapshot = nullptr;
        ASSERT_EQ(orrelin_sampler_sample(sampler, &snapshot), ORRELIN_OK);
        // The outputs start at true and 7, the opposite of what is expected, so a call that
        // returned ORRELIN_OK without writing them would fail the checks below.
        bool present = true;
        std::size_t byCPU = 7;
        std::size_t byMemory = 7;
        ASSERT_EQ(orrelin_snapshot_process_lists(snapshot, &present, &byCPU, &byMemory),
                  ORRELIN_OK);
        EXPECT_FALSE(present) << "snapshot " << n;
        // The counts are unsigned, so a sum of zero means that both lists are empty.
        EXPECT_EQ(byCPU + byMemory, 0u);
        const orrelin_process_usage* process = nullptr;
        // With no processes even index 0 lies past the end. The call answers with a range error
        // and not with success and a null record.
        EXPECT_EQ(orrelin_snapshot_process_by_memory(snapshot, 0, &process),
                  ORRELIN_ERROR_OUT_OF_RANGE);
        orrelin_snapshot_free(snapshot);
    }
    // The sampler that refused four settings still accepts a good one. Zero is valid both as the
    // count and as the interval.
    EXPECT_EQ(orrelin_sampler_set_processes(sampler, 0, 0), ORRELIN_OK);
    orrelin_sampler_destroy(sampler);
}

// A process record read back as the C++ record it was made from.
ProcessUsage processOf(const orrelin_process_usage& c) {
    // Joins a has-flag and its value into an optional. The value is dropped when the flag is
    // false, so whatever the C record holds in an absent field cannot affect a comparison.
    const auto present = [](bool has, auto value) {
        return has ? std::optional(value) : std::nullopt;
    };
    EXPECT_EQ(c.size, sizeof c);
    // The record carries the state twice, as a number and as a letter. The letter is checked here
    // because the C++ record built below keeps only the number.
    EXPECT_STREQ(c.state_letter, rawValue(static_cast<ProcessState>(c.state)));
    // The values follow the member order of ProcessUsage, so a change of order there has to be
    // repeated here. An absent user is a null pointer, while the other optional fields have a
    // flag. The texts are copied, so the result stays good after the snapshot is freed.
    return {c.pid,
            present(c.has_parent_pid, c.parent_pid),
            c.name,
            present(c.has_uid, c.uid),
            c.user ? std::optional<std::string>(c.user) : std::nullopt,
            static_cast<ProcessState>(c.state),
            present(c.has_cpu, c.cpu),
            present(c.has_resident_bytes, c.resident_bytes),
            present(c.has_threads, c.threads),
            c.has_start_time ? std::optional(Date(std::chrono::microseconds(
                                   c.start_time_microseconds)))
                             : std::nullopt};
}

// A pointer no call returns, to see whether a call wrote an output.
template <typename Pointee>
Pointee* marker() {
    // Being static, the byte keeps one address for the whole run, so two calls of marker with the
    // same type give equal pointers. The comparison in keeping depends on that. Only the address
    // is used; nothing may read through it as a Pointee.
    static char place;
    return reinterpret_cast<Pointee*>(&place);
}

// `call` given an output pointer that holds the marker; `kept` turns false when it is changed.
template <typename Pointee, typename Call>
std::function<orrelin_error()> keeping(bool& kept, Call call) {
    // The flag is captured by reference and must outlive the returned function; the call is copied
    // in. Each run starts with a fresh marker.
    return [&kept, call] {
        Pointee* out = marker<Pointee>();
        const orrelin_error error = call(&out);
        // Joined with the old value, so that a later call that behaves cannot hide an earlier one
        // that wrote its output.
        kept = kept && out == marker<Pointee>();
        return error;
    };
}

// Every call that takes a handle refuses NULL for it with a code and writes nothing.
TEST(CInterfaceTests, NullHandlesAreRefusedWithoutWriting) {
    // The table's lambdas share these variables by reference. They start at values that a call
    // clearing its outputs would change: true instead of false, 7 instead of 0, and a warning
    // level. A new row that writes another type of output needs its own variable here and a check
    // in the loop below.
    bool kept = true;
    bool flag = true;
    std::size_t count = 7;
    double seconds = 7;
    std::int64_t micros = 7;
    orrelin_alert_level level = ORRELIN_ALERT_WARNING;
    // The calls are stored as functions without arguments so that one loop can judge them all,
    // whatever their signatures. Indexed calls get index 0. The rule-to-JSON row has a null rule
    // and also a null buffer of capacity 0, which alone would be a size query: the missing rule
    // must win, and the count must stay at 7.
    const std::vector<std::pair<const char*, std::function<orrelin_error()>>> calls = {
        {"sample", keeping<orrelin_snapshot>(
                       kept, [](auto out) { return orrelin_sampler_sample(nullptr, out); })},
        {"cpu", keeping<const orrelin_cpu_usage>(
                    kept, [](auto out) { return orrelin_snapshot_cpu(nullptr, out); })},
        {"memory", keeping<const orrelin_memory_usage>(
                       kept, [](auto out) { return orrelin_snapshot_memory(nullptr, out); })},
        {"network", keeping<const orrelin_network_throughput>(
                        kept, [](auto out) { return orrelin_snapshot_network(nullptr, out); })},
        {"disks", keeping<const orrelin_disk_throughput>(
                      kept, [](auto out) { return orrelin_snapshot_disks(nullptr, out); })},
        {"load", keeping<const orrelin_load_average>(
                     kept, [](auto out) { return orrelin_snapshot_load(nullptr, out); })},
        {"pressure", keeping<const orrelin_pressure>(
                         kept, [](auto out) { return orrelin_snapshot_pressure(nullptr, out); })},
        {"battery", keeping<const orrelin_battery_status>(
                        kept, [](auto out) { return orrelin_snapshot_battery(nullptr, out); })},
        {"sensors", keeping<const orrelin_sensor_availability>(
                        kept, [](auto out) { return orrelin_snapshot_sensors(nullptr, out); })},
        {"volume", keeping<const orrelin_volume_usage>(
                       kept, [](auto out) { return orrelin_snapshot_volume(nullptr, 0, out); })},
        {"interface",
         keeping<const orrelin_interface_throughput>(
             kept, [](auto out) { return orrelin_snapshot_interface(nullptr, 0, out); })},
        {"disk", keeping<const orrelin_disk_activity>(
                     kept, [](auto out) { return orrelin_snapshot_disk(nullptr, 0, out); })},
        {"temperature",
         keeping<const orrelin_temperature_reading>(
             kept, [](auto out) { return orrelin_snapshot_temperature(nullptr, 0, out); })},
        {"fan", keeping<const orrelin_fan_reading>(
                    kept, [](auto out) { return orrelin_snapshot_fan(nullptr, 0, out); })},
        {"feed record", keeping<const orrelin_feed_record>(
                            kept, [](auto out) { return orrelin_feed_get(nullptr, out); })},
        {"feed temperature",
         keeping<const orrelin_temperature_reading>(
             kept, [](auto out) { return orrelin_feed_temperature(nullptr, 0, out); })},
        {"feed fan", keeping<const orrelin_fan_reading>(
                         kept, [](auto out) { return orrelin_feed_fan(nullptr, 0, out); })},
        {"feed read",
         keeping<orrelin_feed>(kept, [](auto out) { return orrelin_feed_read(nullptr, out); })},
        {"volume count", [&] { return orrelin_snapshot_volume_count(nullptr, &count); }},
        {"unanswered volume count",
         [&] { return orrelin_snapshot_unanswered_volume_count(nullptr, &count); }},
        {"unanswered volume", [&] {
             const char* path = nullptr;
             return orrelin_snapshot_unanswered_volume(nullptr, 0, &path);
         }},
        {"temperature count",
         [&] { return orrelin_snapshot_temperature_count(nullptr, &flag, &count); }},
        {"fan count", [&] { return orrelin_snapshot_fan_count(nullptr, &flag, &count); }},
        {"uptime", [&] { return orrelin_snapshot_uptime(nullptr, &seconds); }},
        {"timestamp", [&] { return orrelin_snapshot_timestamp(nullptr, &micros); }},
        {"feed freshness", [&] { return orrelin_feed_is_fresh(nullptr, 0, &flag); }},
        {"rule level", [&] { return orrelin_threshold_rule_level(nullptr, 1, false, &level); }},
        {"rule to JSON",
         [&] { return orrelin_threshold_rule_to_json(nullptr, nullptr, 0, &count); }},
        {"system info", [] { return orrelin_system_info_current(nullptr); }},
        {"process counts",
         keeping<const orrelin_process_counts>(
             kept, [](auto out) { return orrelin_snapshot_process_counts(nullptr, out); })},
        {"process by CPU",
         keeping<const orrelin_process_usage>(
             kept, [](auto out) { return orrelin_snapshot_process_by_cpu(nullptr, 0, out); })},
        {"process by memory",
         keeping<const orrelin_process_usage>(
             kept, [](auto out) { return orrelin_snapshot_process_by_memory(nullptr, 0, out); })},
        {"process lists",
         [&] { return orrelin_snapshot_process_lists(nullptr, &flag, &count, &count); }},
        {"set processes", [] { return orrelin_sampler_set_processes(nullptr, 10, 1); }},
    };
    // The shared variables are checked after each call and not set back, so a call that writes one
    // of them fails its own row and the rows after it. The first row that fails names the culprit.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), ORRELIN_ERROR_NULL_ARGUMENT);
        EXPECT_TRUE(kept);
        EXPECT_TRUE(flag);
        EXPECT_EQ(count, 7u);
        EXPECT_EQ(seconds, 7);
        EXPECT_EQ(micros, 7);
        EXPECT_EQ(level, ORRELIN_ALERT_WARNING);
    }
    // The three release calls return nothing to check, so what is tested is that null passes
    // through them without a crash, as it does with free.
    orrelin_sampler_destroy(nullptr);
    orrelin_snapshot_free(nullptr);
    orrelin_feed_free(nullptr);
}

TEST(CInterfaceTests, ErrorsAndGroupsHaveNames) {
    std::set<std::string> names;
    // The loop relies on the codes running without gaps from ORRELIN_OK to ORRELIN_ERROR_INTERNAL.
    // A code placed between them is covered by itself; one placed after ORRELIN_ERROR_INTERNAL
    // would be outside the loop and would break the check of the number just past it.
    for (int code = ORRELIN_OK; code <= ORRELIN_ERROR_INTERNAL; ++code) {
        const std::string name = orrelin_error_name(static_cast<orrelin_error>(code));
        EXPECT_EQ(name.rfind("ORRELIN_", 0), 0u) << code;
        EXPECT_NE(name, "ORRELIN_ERROR_UNKNOWN") << code;
        names.insert(name);
    }
    // The set drops duplicates, so this size shows that no two codes share a name. The sum counts
    // the codes only because ORRELIN_OK is 0: if the last code were 9, there would have to be ten
    // names.
    EXPECT_EQ(names.size(), std::size_t{ORRELIN_ERROR_INTERNAL + 1});
    EXPECT_STREQ(orrelin_error_name(ORRELIN_ERROR_BUFFER_TOO_SMALL),
                 "ORRELIN_ERROR_BUFFER_TOO_SMALL");
    EXPECT_STREQ(orrelin_error_name(static_cast<orrelin_error>(-1)), "ORRELIN_ERROR_UNKNOWN");
    EXPECT_STREQ(orrelin_error_name(static_cast<orrelin_error>(ORRELIN_ERROR_INTERNAL + 1)),
                 "ORRELIN_ERROR_UNKNOWN");
    // The cast works only while the C enumeration gives each group the same number as the C++ one,
    // so this loop also guards that agreement.
    for (SensorGroup group : allSensorGroups) {
        EXPECT_EQ(orrelin_sensor_group_name(static_cast<orrelin_sensor_group>(group)),
                  rawValue(group));
    }
    // A number that is no group gives a null pointer, unlike an unknown error code, which still
    // gets a text. A caller has to check the group's name before printing it.
    EXPECT_EQ(orrelin_sensor_group_name(static_cast<orrelin_sensor_group>(8)), nullptr);
    EXPECT_EQ(orrelin_sensor_group_name(static_cast<orrelin_sensor_group>(-1)), nullptr);
}

TEST(CInterfaceTests, VersionIsTheHeaders) {
    // The functions answer from the library and the macros were compiled into this test from the
    // header, so a header and a library of different versions disagree here.
    EXPECT_STREQ(orrelin_version_string(), ORRELIN_VERSION_STRING);
    EXPECT_EQ(orrelin_version_number(), std::uint32_t{ORRELIN_VERSION_NUMBER});
}

// Each text as the C++ function writes it, through the buffer rule: it fits exactly, one byte
// less writes nothing (not even past the end) and returns the size, a size query with no buffer.
TEST(CInterfaceTests, FormattedTextsFollowTheBufferRule) {
    using Call = std::function<orrelin_error(char*, std::size_t, std::size_t*)>;
    // The expected text comes from the C++ function with the same arguments, so no wording is
    // fixed here: a change of format in the library moves both sides together, and only the C
    // layer's own handling is judged.
    struct Row {
        const char* name;
        Call call;
        std::string expected;
    };
    const Row rows[] = {
        {"percent padded",
         [](char* b, size_t c, size_t* n) { return orrelin_format_percent(0.05, 3, b, c, n); },
         Formatting::percent(0.05, 3)},
        {"percent NaN",
         [](char* b, size_t c, size_t* n) { return orrelin_format_percent(nan, 0, b, c, n); },
         Formatting::percent(nan, 0)},
        {"bytes binary",
         [](char* b, size_t c, size_t* n) { return orrelin_format_bytes(1536, true, b, c, n); },
         Formatting::bytes(1536, true)},
        {"bytes largest",
         [](char* b, size_t c, size_t* n) {
             return orrelin_format_bytes(UINT64_MAX, false, b, c, n);
         },
         Formatting::bytes(UINT64_MAX, false)},
        {"rate", [](char* b, size_t c, size_t* n) { return orrelin_format_rate(2500000, b, c, n); },
         Formatting::rate(2500000)},
        {"compact rate",
         [](char* b, size_t c, size_t* n) { return orrelin_format_compact_rate(999.5, b, c, n); },
         Formatting::compactRate(999.5)},
        {"duration",
         [](char* b, size_t c, size_t* n) { return orrelin_format_duration(200000, b, c, n); },
         Formatting::duration(200000)},
        {"short duration",
         [](char* b, size_t c, size_t* n) { return orrelin_format_short_duration(3600, b, c, n); },
         Formatting::shortDuration(3600)},
        {"celsius",
         [](char* b, size_t c, size_t* n) { return orrelin_format_celsius(-0.5, b, c, n); },
         Formatting::celsius(-0.5)},
        {"rpm", [](char* b, size_t c, size_t* n) { return orrelin_format_rpm(1199.5, b, c, n); },
         Formatting::rpm(1199.5)},
        {"clock",
         [](char* b, size_t c, size_t* n) { return orrelin_format_clock_duration(125, b, c, n); },
         Formatting::clockDuration(125)},
        {"rule JSON",
         [](char* b, size_t c, size_t* n) {
             // The rule has the same three values as the C++ rule serialized below, so the two
             // JSON texts can be compared byte for byte, including the order of the members.
             const orrelin_threshold_rule rule{true, 70, 90};
             return orrelin_threshold_rule_to_json(&rule, b, c, n);
         },
         nlohmann::json(ThresholdRule{true, 70, 90}).dump()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The sizes in this interface count the terminating NUL. A text of 5 characters needs 6
        // bytes, and 6 is what the calls below must report.
        const std::size_t size = row.expected.size() + 1;
        std::size_t needed = 0;
        // No buffer with capacity 0 is the size query: the code says "too small" and the size is
        // still written. The same null pointer with capacity 1 claims a buffer that is not there,
        // and is refused as a null argument.
        EXPECT_EQ(row.call(nullptr, 0, &needed), ORRELIN_ERROR_BUFFER_TOO_SMALL);
        EXPECT_EQ(needed, size);
        EXPECT_EQ(row.call(nullptr, 1, &needed), ORRELIN_ERROR_NULL_ARGUMENT);

        // Eight extra bytes follow the room the text needs, and everything is filled with '#', so
        // a write past the stated capacity lands in memory the test owns and can inspect.
        std::vector<char> buffer(size + 8, '#');
        needed = 0;
        // A capacity of size - 1 would hold the characters but not the NUL. The call must neither
        // shorten the text nor leave it without its end: for 5 characters and capacity 5 all 14
        // bytes stay '#'.
        EXPECT_EQ(row.call(buffer.data(), size - 1, &needed), ORRELIN_ERROR_BUFFER_TOO_SMALL);
        EXPECT_EQ(needed, size);
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(size + 8, '#'));

        needed = 0;
        EXPECT_EQ(row.call(buffer.data(), size, &needed), ORRELIN_OK);
        EXPECT_EQ(needed, size);
        // Building the string from the pointer alone reads up to the first NUL, so this also shows
        // that the terminator was written. Without it the '#' bytes would be part of the string.
        EXPECT_EQ(std::string(buffer.data()), row.expected);
        EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end()),
                  std::string(8, '#'));
        // The size output is optional when the text fits.
        EXPECT_EQ(row.call(buffer.data(), buffer.size(), nullptr), ORRELIN_OK);
    }
    char buffer[64] = "untouched";
    // One below zero, one value above the accepted range and the largest int are refused as
    // arguments. The buffer is large enough for an ordinary percentage, so the refusal is about
    // the digits and not the room.
    for (int digits : {-1, 33, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(orrelin_format_percent(0.5, digits, buffer, sizeof buffer, nullptr),
                  ORRELIN_ERROR_INVALID_ARGUMENT);
        EXPECT_STREQ(buffer, "untouched");
    }
}

TEST(CInterfaceTests, RulesReadFromJSONOrRefuseItWithoutChange) {
    struct Row {
        const char* name;
        // A std::string and not a C string, because its length is passed along: one row has a NUL
        // after the document, which a C string would cut off, leaving a valid rule.
        std::string json;
        orrelin_error expected;
    };
    // The rows fix which error wins. Bad UTF-8 comes first: a cut-off sequence after a complete
    // document is also trailing text for a JSON parser, yet it is reported as UTF-8. Text that is
    // no single JSON document comes next, and well-formed JSON of the wrong shape or with members
    // of the wrong type comes last.
    const Row rows[] = {
        {"any member order", R"({"critical": 90, "enabled": true, "warning": 70})", ORRELIN_OK},
        {"other members ignored", R"({"enabled":false,"warning":1,"critical":2,"note":"é"})",
         ORRELIN_OK},
        {"stray byte in a string", "{\"enabled\":true,\"warning\":1,\"critical\":2,\"n\":\"\xff\"}",
         ORRELIN_ERROR_INVALID_UTF8},
        {"overlong slash", "{\"enabled\":true,\"warning\":1,\"critical\":2,\"n\":\"\xc0\xaf\"}",
         ORRELIN_ERROR_INVALID_UTF8},
        {"surrogate", "{\"enabled\":true,\"warning\":1,\"critical\":2,\"n\":\"\xed\xa0\x80\"}",
         ORRELIN_ERROR_INVALID_UTF8},
        {"truncated sequence at the end", "{\"enabled\":true,\"warning\":1,\"critical\":2}\xe2\x82",
         ORRELIN_ERROR_INVALID_UTF8},
        {"not JSON", "enabled: yes", ORRELIN_ERROR_INVALID_JSON},
        {"empty", "", ORRELIN_ERROR_INVALID_JSON},
        {"two documents", R"({"enabled":true,"warning":1,"critical":2} {})",
         ORRELIN_ERROR_INVALID_JSON},
        {"NUL inside", std::string(R"({"enabled":true,"warning":1,"critical":2})") + '\0',
         ORRELIN_ERROR_INVALID_JSON},
        {"missing member", R"({"warning": 70, "critical": 90})", ORRELIN_ERROR_INVALID_RULE},
        {"null limit", R"({"enabled":true,"warning":null,"critical":90})",
         ORRELIN_ERROR_INVALID_RULE},
        {"text limit", R"({"enabled":true,"warning":"70","critical":90})",
         ORRELIN_ERROR_INVALID_RULE},
        {"numeric enabled", R"({"enabled":1,"warning":70,"critical":90})",
         ORRELIN_ERROR_INVALID_RULE},
        {"not an object", "[true, 70, 90]", ORRELIN_ERROR_INVALID_RULE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No row's text contains the limits -1 and -2, so a limit that was read before the refusal
        // shows up as a change. A parser that fills the rule member by member as it goes would
        // fail here.
        const orrelin_threshold_rule before{true, -1, -2};
        orrelin_threshold_rule rule = before;
        EXPECT_EQ(orrelin_threshold_rule_from_json(row.json.data(), row.json.size(), &rule),
                  row.expected);
        if (row.expected == ORRELIN_OK) {
            // The library's own reader gives the expected rule from the same text, so the C call
            // is held to the library and not to numbers repeated in the table.
            ThresholdRule expected;
            from_json(nlohmann::json::parse(row.json), expected);
            // The outer parentheses keep the macro from splitting its arguments at the commas
            // inside the braces. The same is done in the record comparisons further down.
            EXPECT_EQ((ThresholdRule{rule.enabled, rule.warning, rule.critical}), expected);
        } else {
            EXPECT_EQ(rule.enabled, before.enabled);
            EXPECT_EQ(rule.warning, before.warning);
            EXPECT_EQ(rule.critical, before.critical);
        }
    }
    orrelin_threshold_rule rule{};
    // A null text is a null argument even with length 0, while the empty text in the table, which
    // has a pointer, is invalid JSON. In the next call "{}" would be an invalid rule, but the
    // missing output is reported first.
    EXPECT_EQ(orrelin_threshold_rule_from_json(nullptr, 0, &rule), ORRELIN_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(orrelin_threshold_rule_from_json("{}", 2, nullptr), ORRELIN_ERROR_NULL_ARGUMENT);
}

TEST(CInterfaceTests, RuleRoundTripsAndGradesAsTheLibraryDoes) {
    // The rules cover both orders of the two limits, since a low value can be the bad one, as well
    // as a disabled rule and one with a NaN limit. Each is graded in both directions, so half of
    // the cases have limits in the unusual order for their direction.
    const orrelin_threshold_rule rules[] = {
        {true, 80, 95}, {true, 20, 10}, {false, 80, 95}, {true, 95, 80}, {true, nan, 95}};
    for (const orrelin_threshold_rule& rule : rules) {
        SCOPED_TRACE(::testing::Message()
                     << rule.enabled << ' ' << rule.warning << ' ' << rule.critical);
        const ThresholdRule cpp{rule.enabled, rule.warning, rule.critical};
        // The values sit on the limits and just beside them, such as 79.9 and 80 or 94.9 and 95,
        // where a "greater than" in place of an "at least" would change the level. The infinity
        // and the NaN show that odd readings are graded as in the library too.
        for (double value :
             {-inf, 0.0, 10.0, 10.5, 20.0, 50.0, 79.9, 80.0, 94.9, 95.0, 120.0, nan}) {
            for (bool lowIsBad : {false, true}) {
                // The level starts at -1, which is none of the results, so a call that reports
                // success without writing it is caught.
                orrelin_alert_level level = static_cast<orrelin_alert_level>(-1);
                ASSERT_EQ(orrelin_threshold_rule_level(&rule, value, lowIsBad, &level), ORRELIN_OK);
                EXPECT_EQ(level, rawValue(cpp.level(value, lowIsBad))) << value << ' ' << lowIsBad;
            }
        }
        char json[128];
        ASSERT_EQ(orrelin_threshold_rule_to_json(&rule, json, sizeof json, nullptr), ORRELIN_OK);
        orrelin_threshold_rule back{};
        const orrelin_error read = orrelin_threshold_rule_from_json(json, std::strlen(json), &back);
        // JSON has no NaN, and nlohmann's library writes it as null. A null limit is refused on
        // reading, so such a rule can be written but does not come back. The other rules must
        // return with exactly the same numbers.
        if (std::isnan(rule.warning)) {
            EXPECT_EQ(read, ORRELIN_ERROR_INVALID_RULE) << json;
        } else {
            ASSERT_EQ(read, ORRELIN_OK) << json;
            EXPECT_EQ(back.enabled, rule.enabled);
            EXPECT_EQ(back.warning, rule.warning);
            EXPECT_EQ(back.critical, rule.critical);
        }
    }
}

TEST(CInterfaceTests, SystemInfoIsTheLibrarysRecord) {
    const orrelin_system_info* info = nullptr;
    ASSERT_EQ(orrelin_system_info_current(&info), ORRELIN_OK);
    const orrelin_system_info* again = nullptr;
    ASSERT_EQ(orrelin_system_info_current(&again), ORRELIN_OK);
    // Both calls give the same record, so it is shared and the caller does not free it.
    EXPECT_EQ(info, again);
    const SystemInfo& cpp = SystemInfo::current();
    EXPECT_EQ(info->size, sizeof(orrelin_system_info));
    // A text the machine does not have is a null pointer in the C record and an empty optional in
    // the C++ one. The pointer is tested before a string is built from it, because std::string
    // must not be given null.
    EXPECT_EQ(info->chip ? std::optional<std::string>(info->chip) : std::nullopt, cpp.chip);
    EXPECT_EQ(
        info->model_identifier ? std::optional<std::string>(info->model_identifier) : std::nullopt,
        cpp.modelIdentifier);
    EXPECT_EQ(info->os_version, cpp.osVersion);
    EXPECT_EQ(info->core_count, cpp.coreCount);
}

// A feed written by the library reads back through the C interface field by field, judges its
// freshness at the limit as the library does, and feeds a sampler's snapshot.
TEST(CInterfaceTests, FeedReadsBackAndFeedsASampler) {
    orrelin::testing::TemporaryDirectory folder;
    // The test never makes the "group" folder, so writing the feed has to create it.
    const std::filesystem::path path = folder.path() / "group" / "sensors.json";
    // Dated two seconds back, and rounding down to a whole second takes off less than one more.
    // The feed is therefore between two and three seconds old when written, well inside the
    // 15-second limit that the sampler below depends on.
    const Date written = currentDate() - std::chrono::seconds(2);
    // The stored time has whole seconds only, so the time read back is compared with the rounded
    // one and not with the time the feed was made with.
    const Date second{std::chrono::floor<std::chrono::seconds>(written)};
    const SensorFeed feed(
        written, "1.4",
        Temperatures({{"TC0P", SensorGroup::cpu, 52.25}, {"TW0P", SensorGroup::wireless, 44}}),
        Fans({{0, 2160, 1200, std::nullopt}}));
    SensorFeedStore::write(feed, path);

    orrelin_feed* read = nullptr;
    ASSERT_EQ(orrelin_feed_read(path.c_str(), &read), ORRELIN_OK);
    const orrelin_feed_record* record = nullptr;
    ASSERT_EQ(orrelin_feed_get(read, &record), ORRELIN_OK);
    EXPECT_EQ(record->format, 1);
    EXPECT_EQ(record->timestamp_microseconds, second.time_since_epoch().count());
    EXPECT_STREQ(record->helper_version, "1.4");
    EXPECT_TRUE(record->has_temperatures);
    EXPECT_EQ(record->temperature_count, 2u);
    EXPECT_TRUE(record->has_fans);
    EXPECT_EQ(record->fan_count, 1u);
    const orrelin_temperature_reading* temperature = nullptr;
    // Index 1 must give the second reading as written: the order of the feed is kept. With two
    // readings, index 2 is the first one past the end.
    ASSERT_EQ(orrelin_feed_temperature(read, 1, &temperature), ORRELIN_OK);
    EXPECT_STREQ(temperature->key, "TW0P");
    EXPECT_EQ(temperature->group, ORRELIN_SENSOR_GROUP_WIRELESS);
    EXPECT_STREQ(temperature->group_name, "Wi-Fi");
    EXPECT_EQ(temperature->celsius, 44);
    EXPECT_EQ(orrelin_feed_temperature(read, 2, &temperature), ORRELIN_ERROR_OUT_OF_RANGE);
    const orrelin_fan_reading* fan = nullptr;
    ASSERT_EQ(orrelin_feed_fan(read, 0, &fan), ORRELIN_OK);
    EXPECT_EQ(fan->rpm, 2160);
    EXPECT_TRUE(fan->has_minimum_rpm);
    EXPECT_EQ(fan->minimum_rpm, 1200);
    EXPECT_FALSE(fan->has_maximum_rpm);
    const std::int64_t at = second.time_since_epoch().count();
    // The ages are in microseconds and are added to the feed's own time. 14.9 seconds is fresh and
    // exactly 15 is not, so the limit itself is excluded. Minus 5 seconds is a reader whose clock
    // is behind the writer's, and that still counts as fresh.
    for (const auto& [age, fresh] :
         {std::pair{14'900'000, true}, {15'000'000, false}, {-5'000'000, true}}) {
        // Starts as the opposite of the expected answer, so an output left unwritten fails.
        bool isFresh = !fresh;
        ASSERT_EQ(orrelin_feed_is_fresh(read, at + age, &isFresh), ORRELIN_OK);
        EXPECT_EQ(isFresh, fresh) << age;
    }
    // The record and the readings were reached through this handle and only the handle is freed,
    // so they must not be used below this line.
    orrelin_feed_free(read);

    orrelin_sampler* sampler = nullptr;
    ASSERT_EQ(orrelin_sampler_create(60, ORRELIN_SENSOR_SOURCE_FEED, path.c_str(), &sampler),
              ORRELIN_OK);
    orrelin_snapshot* snapshot = nullptr;
    ASSERT_EQ(orrelin_sampler_sample(sampler, &snapshot), ORRELIN_OK);
    const orrelin_sensor_availability* sensors = nullptr;
    ASSERT_EQ(orrelin_snapshot_sensors(snapshot, &sensors), ORRELIN_OK);
    // This needs the feed to be fresh still: the sampler judges it against the current time, so a
    // pause of more than about twelve seconds before this sample would change the kind.
    EXPECT_EQ(sensors->kind, ORRELIN_SENSORS_HELPER);
    EXPECT_STREQ(sensors->helper_version, "1.4");
    EXPECT_FALSE(sensors->needs_helper);
    bool present = false;
    std::size_t count = 0;
    ASSERT_EQ(orrelin_snapshot_fan_count(snapshot, &present, &count), ORRELIN_OK);
    EXPECT_TRUE(present);
    EXPECT_EQ(count, 1u);
    orrelin_snapshot_free(snapshot);
    orrelin_sampler_destroy(sampler);

    // The pointer's own address is the marker again. A missing file must give its own code and
    // leave the output as it was.
    orrelin_feed* missing = reinterpret_cast<orrelin_feed*>(&missing);
    EXPECT_EQ(orrelin_feed_read((folder.path() / "none.json").c_str(), &missing),
              ORRELIN_ERROR_NOT_FOUND);
    EXPECT_EQ(missing, reinterpret_cast<orrelin_feed*>(&missing));
}

TEST(CInterfaceTests, FeedPathIsTheStoresURL) {
    // Whether there is a feed path depends on the environment the test runs in, so the library is
    // asked first and both outcomes are accepted, as long as the C call agrees.
    const std::optional<std::filesystem::path> url = SensorFeedStore::url();
    std::size_t needed = 0;
    const orrelin_error query = orrelin_feed_path(nullptr, 0, &needed);
    if (!url) {
        EXPECT_EQ(query, ORRELIN_ERROR_NOT_FOUND);
        return;
    }
    EXPECT_EQ(query, ORRELIN_ERROR_BUFFER_TOO_SMALL);
    // The buffer has exactly the size the query reported, NUL included, so a size that is one too
    // small would fail the next call.
    std::vector<char> buffer(needed);
    ASSERT_EQ(orrelin_feed_path(buffer.data(), buffer.size(), nullptr), ORRELIN_OK);
    EXPECT_EQ(std::string(buffer.data()), url->native());
}

// The fixture machine with two processes that use no CPU and never change, for as long as it
// lives: a copy of the machine ORRELIN_SYSTEM_ROOT names, which becomes the root this program
// reads (each test runs in a program of its own), with the still processes' /proc folders.
class StillProcessMachine {
public:
    // Copies the fixture machine, lays the still processes over it and only then points the
    // environment variable at the copy. The fixture itself is never changed. A sampler has to be
    // made after this object to read the copied machine.
    StillProcessMachine() {
        namespace fs = std::filesystem;
        const char* machine = std::getenv("ORRELIN_SYSTEM_ROOT");
        // An ASSERT cannot be used in a constructor, since it returns a value-less return from the
        // function. The code goes on with an empty path instead, and the copy then throws because
        // there is no such source.
        EXPECT_NE(machine, nullptr) << "the test runs on a fixture machine";
        // Links are copied as links, not as what they point to. Overwriting is needed for the
        // second copy: a file found both in the machine and among the still processes would
        // otherwise make it throw, and the later copy has to win.
        const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                             fs::copy_options::overwrite_existing;
        fs::copy(machine != nullptr ? machine : "", root_.path(), options);
        fs::copy(fs::path(ORRELIN_FIXTURES_DIR) / "still-processes", root_.path(), options);
        if (machine != nullptr) {
            // Copied into a string before setenv runs, because the pointer from getenv may no
            // longer be valid once the variable is changed.
            previous_ = machine;
        }
        setenv("ORRELIN_SYSTEM_ROOT", root_.path().c_str(), 1);
    }
    // The body runs before the members are destroyed, so the variable already names the old root
    // again when the temporary folder is deleted.
    ~StillProcessMachine() {
        if (previous_) {
            setenv("ORRELIN_SYSTEM_ROOT", previous_->c_str(), 1);
        }
    }
    // A copy would restore the variable a second time, possibly while the other object still needs
    // its root.
    StillProcessMachine(const StillProcessMachine&) = delete;
    StillProcessMachine& operator=(const StillProcessMachine&) = delete;

private:
    orrelin::testing::TemporaryDirectory root_;
    std::optional<std::string> previous_;
};

// The second snapshot of a C sampler and of a C++ sampler on the fixture machine (the test runs
// with ORRELIN_SYSTEM_ROOT set, here with two still processes added) and one feed: every figure the fixture fixes is the same in
// both. Uptime, the time, volume capacity and interface counters are the machine's own and move
// between the two samples, so of those only the names and the presence are compared. (The test
// support stands a fake SMC in for the machine's in this program's C++ library, so the sensors
// come from a feed; the C program and the Swift tests read the SMC image.)
TEST(CInterfaceTests, SnapshotCarriesTheLibrarysFigures) {
    // Declared first, so it is in place before either sampler is made and goes away after the C++
    // sampler and the feed's folder.
    const StillProcessMachine machine;
    orrelin::testing::TemporaryDirectory folder;
    const std::filesystem::path feed = folder.path() / "sensors.json";
    // The readings are uneven on purpose of coverage: one temperature has a chip and a label and
    // the other neither, and the second fan lacks its minimum and its texts. So both the present
    // and the absent form of these fields pass through the C records.
    SensorFeedStore::write(SensorFeed(currentDate(), "2.0",
                                      Temperatures({{"TC00", SensorGroup::cpu, 52.25, "coretemp",
                                                     "Package id 0"},
                                                    {"TG0P", SensorGroup::gpu, 47}}),
                                      Fans({{0, 2160, 1200, 6000, "applesmc", "Left side"},
                                            {1, 2050, std::nullopt, 5800}})),
                           feed);
    SystemSampler cppSampler(std::chrono::seconds(60), SensorSource::feed(feed));
    // The same count and interval go to the C sampler below; different settings would give
    // different lists. The count of 3 is more than the fixture's two processes, so neither list is
    // cut short.
    cppSampler.setProcesses(3, std::chrono::seconds(0));
    orrelin_sampler* sampler = nullptr;
    ASSERT_EQ(orrelin_sampler_create(60, ORRELIN_SENSOR_SOURCE_FEED, feed.c_str(), &sampler),
              ORRELIN_OK);
    ASSERT_EQ(orrelin_sampler_set_processes(sampler, 3, 0), ORRELIN_OK);
    orrelin_snapshot* first = nullptr;
    ASSERT_EQ(orrelin_sampler_sample(sampler, &first), ORRELIN_OK);
    const orrelin_cpu_usage* cpu = nullptr;
    ASSERT_EQ(orrelin_snapshot_cpu(first, &cpu), ORRELIN_OK);
    // Figures that do not exist are reported as success with a null record, so a caller has to
    // test the pointer as well as the code.
    EXPECT_EQ(cpu, nullptr) << "the first snapshot has no CPU figures";
    orrelin_snapshot_free(first);
    // The C++ sampler also needs a first sample before it has CPU figures. Its result is not used,
    // and the cast says so.
    static_cast<void>(cppSampler.sample());
    orrelin_snapshot* snapshot = nullptr;
    // The C sample is taken before the C++ one. The comparisons of uptime and time near the end
    // rely on this order.
    ASSERT_EQ(orrelin_sampler_sample(sampler, &snapshot), ORRELIN_OK);
    const SystemSnapshot expected = cppSampler.sample();

    ASSERT_EQ(orrelin_snapshot_cpu(snapshot, &cpu), ORRELIN_OK);
    ASSERT_TRUE(expected.cpu.has_value());
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->size, sizeof *cpu);
    EXPECT_EQ(cpu->user, expected.cpu->user);
    EXPECT_EQ(cpu->system, expected.cpu->system);
    EXPECT_EQ(cpu->idle, expected.cpu->idle);
    EXPECT_EQ(cpu->busy, expected.cpu->busy());
    EXPECT_EQ(std::vector<double>(cpu->processor_busy, cpu->processor_busy + cpu->processor_count),
              expected.cpu->perCoreBusy);
    // An ASSERT, because the loop below uses this count to index the library's vector as well.
    ASSERT_EQ(cpu->processor_seconds_count, expected.cpu->processorSeconds.size());
    EXPECT_EQ(cpu->processor_seconds_count, cpu->processor_count) << "the fixture counts modes";
    for (std::size_t i = 0; i < cpu->processor_seconds_count; ++i) {
        const orrelin_processor_seconds& seconds = cpu->processor_seconds[i];
        EXPECT_EQ(seconds.size, sizeof seconds);
        EXPECT_EQ((ProcessorSeconds{seconds.user, seconds.nice, seconds.system, seconds.idle,
                                    seconds.iowait, seconds.irq, seconds.softirq, seconds.steal}),
                  expected.cpu->processorSeconds[i]);
    }

    const orrelin_memory_usage* memory = nullptr;
    ASSERT_EQ(orrelin_snapshot_memory(snapshot, &memory), ORRELIN_OK);
    ASSERT_TRUE(expected.memory.has_value());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(
        (MemoryUsage{memory->total, memory->used, memory->app, memory->wired, memory->compressed,
                     memory->cached, memory->swap_used, memory->swap_total}),
        *expected.memory);
    EXPECT_EQ(memory->used_fraction, expected.memory->usedFraction());

    std::size_t count = 0;
    ASSERT_EQ(orrelin_snapshot_volume_count(snapshot, &count), ORRELIN_OK);
    ASSERT_EQ(count, expected.volumes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const orrelin_volume_usage* volume = nullptr;
        ASSERT_EQ(orrelin_snapshot_volume(snapshot, i, &volume), ORRELIN_OK);
        EXPECT_EQ(volume->name, expected.volumes[i].name);
        EXPECT_EQ(volume->path, expected.volumes[i].path);
        EXPECT_EQ(volume->total, expected.volumes[i].total);
        // Used and available space may change between the two samples, so they are not compared
        // with the library's. Within one snapshot they must still add up to the total.
        EXPECT_EQ(volume->used + volume->available, volume->total);
        EXPECT_EQ(volume->browsable, expected.volumes[i].browsable);
    }
    ASSERT_EQ(orrelin_snapshot_unanswered_volume_count(snapshot, &count), ORRELIN_OK);
    ASSERT_EQ(count, expected.unansweredVolumes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const char* path = nullptr;
        ASSERT_EQ(orrelin_snapshot_unanswered_volume(snapshot, i, &path), ORRELIN_OK);
        EXPECT_EQ(path, expected.unansweredVolumes[i]);
    }
    const char* pastTheEnd = nullptr;
    // The count itself is the first index past the end, also when the list is empty and the count
    // is 0.
    EXPECT_EQ(orrelin_snapshot_unanswered_volume(snapshot, count, &pastTheEnd),
              ORRELIN_ERROR_OUT_OF_RANGE);

    const orrelin_network_throughput* network = nullptr;
    ASSERT_EQ(orrelin_snapshot_network(snapshot, &network), ORRELIN_OK);
    // Both must have the figures or both lack them. The details are compared only when they are
    // there.
    ASSERT_EQ(network != nullptr, expected.network.has_value());
    if (network != nullptr) {
        ASSERT_EQ(network->interface_count, expected.network->interfaces.size());
        for (std::size_t i = 0; i < network->interface_count; ++i) {
            const orrelin_interface_throughput* interface = nullptr;
            ASSERT_EQ(orrelin_snapshot_interface(snapshot, i, &interface), ORRELIN_OK);
            EXPECT_EQ(interface->name, expected.network->interfaces[i].name);
            EXPECT_EQ(interface->counter_bits, expected.network->interfaces[i].counterBits);
        }
    }

    const orrelin_disk_throughput* disks = nullptr;
    ASSERT_EQ(orrelin_snapshot_disks(snapshot, &disks), ORRELIN_OK);
    ASSERT_EQ(disks != nullptr, expected.disks.has_value());
    if (disks != nullptr) {
        // Exact equality is possible because the fixture's disk counters stand still. If they
        // moved, the samplers' slightly different times between samples would give different
        // rates.
        EXPECT_EQ(disks->bytes_read_per_second, expected.disks->bytesReadPerSecond);
        EXPECT_EQ(disks->bytes_written_per_second, expected.disks->bytesWrittenPerSecond);
        ASSERT_EQ(disks->disk_count, expected.disks->disks.size());
        for (std::size_t i = 0; i < disks->disk_count; ++i) {
            const orrelin_disk_activity* disk = nullptr;
            ASSERT_EQ(orrelin_snapshot_disk(snapshot, i, &disk), ORRELIN_OK);
            const DiskActivity& want = expected.disks->disks[i];
            // The C record is turned back into a DiskActivity so that one comparison covers all
            // its fields. Each rate has its own flag, while a single flag covers all five
            // operation totals: they are present together or not at all.
            EXPECT_EQ((DiskActivity{disk->name,
                                    disk->has_bytes_read_per_second
                                        ? std::optional(disk->bytes_read_per_second)
                                        : std::nullopt,
                                    disk->has_bytes_written_per_second
                                        ? std::optional(disk->bytes_written_per_second)
                                        : std::nullopt,
                                    disk->bytes_read_total, disk->bytes_written_total,
                                    disk->has_operations
                                        ? std::optional(DiskOperationTotals{
                                              disk->reads_completed_total,
                                              disk->writes_completed_total,
                                              disk->read_seconds_total, disk->write_seconds_total,
                                              disk->busy_seconds_total})
                                        : std::nullopt}),
                      want);
        }
    }

    const orrelin_load_average* load = nullptr;
    ASSERT_EQ(orrelin_snapshot_load(snapshot, &load), ORRELIN_OK);
    ASSERT_TRUE(expected.load.has_value());
    ASSERT_NE(load, nullptr);
    EXPECT_EQ((LoadAverage{load->one_minute, load->five_minutes, load->fifteen_minutes}),
              *expected.load);

    // The fixture's pressure files give all six stalls; macOS's level is absent on Linux.
    const orrelin_pressure* pressure = nullptr;
    ASSERT_EQ(orrelin_snapshot_pressure(snapshot, &pressure), ORRELIN_OK);
    ASSERT_TRUE(expected.pressure.has_value());
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(pressure->size, sizeof(orrelin_pressure));
    // Each of the six stalls carries its own flag, so one kind can be absent while the others are
    // given.
    const auto stall = [](const orrelin_stall_figures& figures) {
        return figures.present ? std::optional(StallFigures{
                                     figures.ten_seconds, figures.sixty_seconds,
                                     figures.three_hundred_seconds, figures.total_seconds})
                               : std::nullopt;
    };
    EXPECT_EQ((Pressure{ResourceStall{stall(pressure->cpu_some), stall(pressure->cpu_full)},
                        ResourceStall{stall(pressure->memory_some), stall(pressure->memory_full)},
                        ResourceStall{stall(pressure->io_some), stall(pressure->io_full)},
                        std::nullopt, std::nullopt}),
              *expected.pressure);
    EXPECT_FALSE(pressure->has_memory_level);
    EXPECT_FALSE(pressure->has_memory_available_percent);

    const orrelin_battery_status* battery = nullptr;
    ASSERT_EQ(orrelin_snapshot_battery(snapshot, &battery), ORRELIN_OK);
    ASSERT_TRUE(expected.battery.has_value()) << "the fixture is a laptop";
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(
        (BatteryStatus{
            battery->percentage, battery->is_charging, battery->is_plugged_in, battery->is_charged,
            battery->has_minutes_remaining ? std::optional(battery->minutes_remaining)
                                           : std::nullopt,
            battery->health ? std::optional<std::string>(battery->health) : std::nullopt}),
        *expected.battery);

    bool present = false;
    // Presence and count are separate outputs, so a caller can tell an empty list of readings from
    // no readings at all.
    ASSERT_EQ(orrelin_snapshot_temperature_count(snapshot, &present, &count), ORRELIN_OK);
    ASSERT_TRUE(expected.temperatures.has_value()) << "the feed has temperatures";
    ASSERT_TRUE(present);
    std::vector<TemperatureReading> temperatures;
    for (std::size_t i = 0; i < count; ++i) {
        const orrelin_temperature_reading* reading = nullptr;
        ASSERT_EQ(orrelin_snapshot_temperature(snapshot, i, &reading), ORRELIN_OK);
        // Absent texts are null in the C record and empty strings in the C++ one, so null is
        // mapped to an empty string before comparing.
        temperatures.push_back({reading->key, static_cast<SensorGroup>(reading->group),
                                reading->celsius, reading->chip ? reading->chip : "",
                                reading->label ? reading->label : ""});
        // That mapping would hide an empty label handed out in place of null, so the C record is
        // checked for it here. The graphics reading in the feed, which has no label, is the case
        // that matters.
        EXPECT_TRUE(reading->label == nullptr || *reading->label != '\0') << "none is NULL";
    }
    EXPECT_EQ(temperatures, expected.temperatures->readings);

    ASSERT_EQ(orrelin_snapshot_fan_count(snapshot, &present, &count), ORRELIN_OK);
    ASSERT_TRUE(expected.fans.has_value()) << "the feed has fans";
    ASSERT_TRUE(present);
    std::vector<FanReading> fans;
    for (std::size_t i = 0; i < count; ++i) {
        const orrelin_fan_reading* fan = nullptr;
        ASSERT_EQ(orrelin_snapshot_fan(snapshot, i, &fan), ORRELIN_OK);
        fans.push_back({fan->index, fan->rpm,
                        fan->has_minimum_rpm ? std::optional(fan->minimum_rpm) : std::nullopt,
                        fan->has_maximum_rpm ? std::optional(fan->maximum_rpm) : std::nullopt,
                        fan->chip ? fan->chip : "", fan->label ? fan->label : ""});
    }
    EXPECT_EQ(fans, expected.fans->readings);
    // The index is out of range and the output is null at once; the null output is what gets
    // reported.
    EXPECT_EQ(orrelin_snapshot_fan(snapshot, count, nullptr), ORRELIN_ERROR_NULL_ARGUMENT);

    const orrelin_sensor_availability* sensors = nullptr;
    ASSERT_EQ(orrelin_snapshot_sensors(snapshot, &sensors), ORRELIN_OK);
    EXPECT_EQ(sensors->kind, ORRELIN_SENSORS_HELPER);
    EXPECT_EQ(expected.sensors, SensorAvailability::helper("2.0"));
    EXPECT_STREQ(sensors->helper_version, "2.0");
    EXPECT_FALSE(sensors->has_last_seen);
    EXPECT_FALSE(sensors->needs_helper);

    double uptime = 0;
    std::int64_t timestamp = 0;
    ASSERT_EQ(orrelin_snapshot_uptime(snapshot, &uptime), ORRELIN_OK);
    ASSERT_EQ(orrelin_snapshot_timestamp(snapshot, &timestamp), ORRELIN_OK);
    // The C snapshot is the earlier one, so its uptime and time may be equal to the library's or
    // lower, never higher. The lower bound of ten seconds also catches a wrong unit: a time given
    // in milliseconds would be a thousand times too small.
    EXPECT_LE(uptime, expected.uptime);
    EXPECT_LE(timestamp, expected.timestamp.time_since_epoch().count());
    EXPECT_GT(timestamp,
              (expected.timestamp - std::chrono::seconds(10)).time_since_epoch().count());

    // The fixture's processes are still, so both samplers list the same figures.
    const orrelin_process_counts* processCounts = nullptr;
    ASSERT_EQ(orrelin_snapshot_process_counts(snapshot, &processCounts), ORRELIN_OK);
    ASSERT_TRUE(expected.processCounts.has_value());
    ASSERT_NE(processCounts, nullptr);
    EXPECT_EQ(processCounts->size, sizeof *processCounts);
    const auto given = [](bool has, std::uint64_t value) {
        return has ? std::optional(value) : std::nullopt;
    };
    EXPECT_EQ((ProcessCounts{given(processCounts->has_processes, processCounts->processes),
                             given(processCounts->has_threads, processCounts->threads),
                             given(processCounts->has_running, processCounts->running),
                             given(processCounts->has_blocked, processCounts->blocked)}),
              *expected.processCounts);
    EXPECT_EQ(processCounts->processes, 2u) << "the fixture's two processes";
    std::size_t byCPUCount = 0;
    std::size_t byMemoryCount = 0;
    ASSERT_EQ(orrelin_snapshot_process_lists(snapshot, &present, &byCPUCount, &byMemoryCount),
              ORRELIN_OK);
    ASSERT_TRUE(expected.processes.has_value());
    ASSERT_TRUE(present);
    // The counts are taken over from the expected record, so the comparison below judges the two
    // lists only. The machine's process counts were compared above.
    Processes processes{expected.processes->counts, {}, {}};
    for (std::size_t i = 0; i < byCPUCount; ++i) {
        const orrelin_process_usage* process = nullptr;
        ASSERT_EQ(orrelin_snapshot_process_by_cpu(snapshot, i, &process), ORRELIN_OK);
        processes.byCPU.push_back(processOf(*process));
    }
    for (std::size_t i = 0; i < byMemoryCount; ++i) {
        const orrelin_process_usage* process = nullptr;
        ASSERT_EQ(orrelin_snapshot_process_by_memory(snapshot, i, &process), ORRELIN_OK);
        processes.byMemory.push_back(processOf(*process));
    }
    EXPECT_EQ(processes, *expected.processes);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(byMemoryCount, 2u);
    // Linux writes the name between parentheses in /proc/<pid>/stat, so a name that holds an
    // unmatched one would mislead a reader that pairs them up.
    EXPECT_EQ(processes.byMemory.front().name, "cc1plus (x") << "a name with a parenthesis";
    const orrelin_process_usage* past = nullptr;
    EXPECT_EQ(orrelin_snapshot_process_by_memory(snapshot, byMemoryCount, &past),
              ORRELIN_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(orrelin_snapshot_process_by_cpu(snapshot, byCPUCount, &past),
              ORRELIN_ERROR_OUT_OF_RANGE);
    // The lists above hold copies of the texts, but the record pointers taken from this snapshot
    // are not to be used after it is freed.
    orrelin_snapshot_free(snapshot);
    orrelin_sampler_destroy(sampler);
}

}  // namespace
