// The monitor's choice of sensor source: a fresh feed of the user's helper wins under auto,
// sandboxed or not; the SMC directly otherwise; and the feed's freshness judged from the file.
#include "OrrelinMonitor/SensorSourceChoice.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/Dates.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sandbox flag and the freshness are passed in as plain values, so each combination is tried
// without a helper, a sandbox or a clock.
TEST(SensorSourceChoiceTests, TakesAFreshFeedWheneverOneExistsElseTheSMC) {
    const fs::path feed = "/run/user/1000/group.kelbo.orrelin/sensors.json";
    struct Row {
        const char* name;
        SourceChoice choice;
        bool sandboxed;
        bool hasPlace;  // a place for the feed exists
        bool fresh;
        std::optional<SensorSource::Kind> expected;  // absent: refused
    };
    using Kind = SensorSource::Kind;
    // The sandbox only changes the outcome under auto when the feed is stale: with a place for it
    // the choice goes from direct to feed. With no place there is no path to hand on, so auto
    // falls back to direct even when sandboxed, while an explicit feed is refused.
    const std::vector<Row> rows{
        {"auto, a helper running", SourceChoice::automatic, false, true, true, Kind::feed},
        {"auto, sandboxed, a helper running", SourceChoice::automatic, true, true, true,
         Kind::feed},
        {"auto, no helper", SourceChoice::automatic, false, true, false, Kind::direct},
        {"auto, no place for a feed", SourceChoice::automatic, false, false, false, Kind::direct},
        // The SMC cannot be opened from the sandbox: the feed's state says what to do.
        {"auto, sandboxed, no helper", SourceChoice::automatic, true, true, false, Kind::feed},
        {"auto, sandboxed, no place", SourceChoice::automatic, true, false, false, Kind::direct},
        {"direct, a helper running", SourceChoice::direct, false, true, true, Kind::direct},
        {"direct, sandboxed", SourceChoice::direct, true, true, true, Kind::direct},
        {"feed, no helper", SourceChoice::feed, false, true, false, Kind::feed},
        {"feed, no place", SourceChoice::feed, false, false, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto place = row.hasPlace ? std::optional<fs::path>(feed) : std::nullopt;
        const auto chosen = chooseSensorSource(row.choice, row.sandboxed, place, row.fresh);
        // A refusal is the other alternative of the variant, so the row ends here:
        // std::get<SensorSource> below would throw on it. The message has to name the variable
        // that the user can set.
        if (!row.expected) {
            ASSERT_TRUE(std::holds_alternative<UsageError>(chosen));
            EXPECT_NE(std::get<UsageError>(chosen).message.find("XDG_RUNTIME_DIR"),
                      std::string::npos);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<SensorSource>(chosen));
        const SensorSource& source = std::get<SensorSource>(chosen);
        EXPECT_EQ(source.kind(), *row.expected);
        // A direct source must carry no path even when a place was passed in, as in "direct, a
        // helper running".
        EXPECT_EQ(source.feedPath(),
                  *row.expected == Kind::feed ? std::optional<fs::path>(feed) : std::nullopt);
    }
}

// The current time is an argument, so ages are tested by adding seconds to the publication date,
// without waiting.
TEST(SensorSourceChoiceTests, AFeedIsFreshWhenItReadsAndIsYoungerThanFifteenSeconds) {
    testing::TemporaryDirectory directory;
    const fs::path file = directory.path() / "group.kelbo.orrelin" / "sensors.json";
    const Date published = testing::at(2026, 3, 1, 12, 0, 0);
    EXPECT_FALSE(hasFreshFeed(file, published)) << "no file";

    SensorFeedStore::write(SensorFeed(published, "0.1.0", std::nullopt, std::nullopt), file);
    // The limit is exclusive: an age of 14 s passes and 15 s fails.
    EXPECT_TRUE(hasFreshFeed(file, published + 14s)) << "a feed without readings still counts";
    EXPECT_FALSE(hasFreshFeed(file, published + 15s)) << "stale";

    // This replaces the good feed under the same path. The file exists but does not read as a
    // feed, which must give false and not an exception.
    testing::writeFile(file, R"({"format": 2})");
    EXPECT_FALSE(hasFreshFeed(file, published)) << "not a feed of this format";
}

}  // namespace
}  // namespace orrelin::monitor
