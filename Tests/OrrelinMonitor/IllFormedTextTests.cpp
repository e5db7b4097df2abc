// One label with ill-formed UTF-8 reads the same on the terminal, in the JSON line, in the
// Prometheus exposition and in the helper's feed: each output repairs it the one way, one U+FFFD
// for each maximal subpart.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "OrrelinCore/SensorFeed.hpp"
#include "OrrelinMonitor/JSONLine.hpp"
#include "OrrelinMonitor/MonitorSnapshots.hpp"
#include "OrrelinMonitor/PrometheusExposition.hpp"
#include "OrrelinMonitor/TextView.hpp"

namespace orrelin::monitor {
namespace {

// The text in `output` between the first `before` and the next `after`; empty, with a failure,
// when either is missing.
std::string between(const std::string& output, std::string_view before, std::string_view after) {
    const std::size_t start = output.find(before);
    if (start == std::string::npos) {
        ADD_FAILURE() << "no " << before << " in " << output;
        return {};
    }
    const std::size_t from = start + before.size();
    const std::size_t end = output.find(after, from);
    if (end == std::string::npos) {
        ADD_FAILURE() << "nothing after " << before << " in " << output;
        return {};
    }
    return output.substr(from, end - from);
}

TEST(IllFormedTextTests, EveryOutputRepairsTheSameBytesToTheSameCharacters) {
    struct Row {
        const char* name;
        std::string_view bytes;     // the helper's version as the feed or the helper reported it
        std::string_view expected;  // what every output shows
    };
    const Row rows[] = {
        {"three-byte sequence cut after two", "a\xE2\x82z", "a\uFFFDz"},
        {"four-byte sequence cut after three", "a\xF0\x9F\x98z", "a\uFFFDz"},
        {"overlong NUL", "a\xC0\x80z", "a\uFFFD\uFFFDz"},
        {"surrogate", "a\xED\xA0\x80z", "a\uFFFD\uFFFD\uFFFDz"},
        {"lone continuation bytes", "a\x80\xBFz", "a\uFFFD\uFFFDz"},
        {"above U+10FFFF", "a\xF4\x90\x80\x80z", "a\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"lead byte that starts nothing", "a\xFFz", "a\uFFFDz"},
        {"cut sequence then a whole one", "a\xE2\x82\xE2\x82\xACz", "a\uFFFD\u20ACz"},
        {"truncated at the end", "1.0\xF0\x9F\x98", "1.0\uFFFD"},
        {"well-formed text is kept", "1.0 \u20AC \U0001F600", "1.0 \u20AC \U0001F600"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string version(row.bytes);
        SystemSnapshot snapshot = testing::laptopSnapshot();
        snapshot.sensors = SensorAvailability::helper(version);
        const SystemInfo machine = testing::laptopMachine();

        const std::string view = renderText(snapshot, machine, {});
        const std::string line = renderJSONLine(snapshot, machine, Thresholds{});
        const std::string exposition = renderPrometheus(snapshot, machine, Thresholds{});
        const std::string feed =
            encodeSensorFeed(SensorFeed(testing::at(2025, 3, 1, 9, 30, 5), version, {}, {}));

        EXPECT_EQ(between(view, "helper ", "\n"), row.expected) << "view";
        EXPECT_EQ(between(line, "\"helperVersion\":\"", "\""), row.expected) << "JSON line";
        EXPECT_EQ(between(exposition, "helper_version=\"", "\""), row.expected) << "exposition";
        EXPECT_EQ(between(feed, "\"helperVersion\":\"", "\""), row.expected) << "feed";
    }
}

}  // namespace
}  // namespace orrelin::monitor
