/*
 * Checks how the program detects that it runs in a sandbox and how it describes where sensor data
 * comes from. The sandbox test changes one environment variable through a fake environment and
 * asks again after each change. The availability tests build values through the named factories,
 * read back kind and payload, and then compare a set of values pairwise for equality. Those values
 * are independent of the environment, so only the sandbox test needs a fixture.
 */
#include "OrrelinCore/SensorAvailability.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/FakeEnvironment.hpp"

namespace orrelin {
namespace {

using namespace std::chrono_literals;

// Each test sees a made-up environment, so that no other test sees what one test set.
class SandboxTests : public ::testing::Test {
protected:
    // Taken from the code under test, so that set, unset and isActive() all concern the same
    // variable.
    const std::string name_{Sandbox::containerVariable};
    testing::FakeEnvironment environment_;
};

TEST_F(SandboxTests, ActiveExactlyWhenTheContainerVariableIsSet) {
    // The rest of the test works with whatever name_ holds and would pass for another name, so the
    // literal is pinned here.
    EXPECT_EQ(name_, "APP_SANDBOX_CONTAINER_ID");
    // Alternating rows also show that nothing is cached between calls.
    const std::optional<const char*> rows[] = {std::nullopt, "", std::nullopt, "kelbo.orrelin.app",
                                               std::nullopt};
    for (const auto& value : rows) {
        SCOPED_TRACE(value ? std::string("set to \"") + *value + "\"" : "unset");
        if (value) {
            environment_.set(name_, *value);
        } else {
            environment_.unset(name_);
        }
        // The expectation depends on whether a value is present, not on its text.
        EXPECT_EQ(Sandbox::isActive(), value.has_value());
    }
}

TEST(SensorAvailabilityTests, CasesCarryTheirPayloadAndSayWhetherTheHelperIsNeeded) {
    using Kind = SensorAvailability::Kind;
    // Roughly 2,025 years after distantPast; the test only needs a definite moment to hand in and
    // read back.
    const Date seen = distantPast + 63'900'000'000s;
    struct Row {
        SensorAvailability value;
        Kind kind;
        bool needsHelper;
        std::optional<std::string> version;
        std::optional<Date> lastSeen;
    };
    const Row rows[] = {
        {SensorAvailability::helper("1.4"), Kind::helper, false, "1.4", std::nullopt},
        {SensorAvailability::helperStale(seen), Kind::helperStale, true, std::nullopt, seen},
        {SensorAvailability::direct(), Kind::direct, false, std::nullopt, std::nullopt},
        {SensorAvailability::helperMissing(), Kind::helperMissing, true, std::nullopt,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        EXPECT_EQ(row.value.kind(), row.kind);
        EXPECT_EQ(row.value.needsHelper(), row.needsHelper);
        EXPECT_EQ(row.value.version(), row.version);
        // A payload is present only in its own case: version() for helper, lastSeen() for
        // helperStale. The other cases give nullopt for both.
        EXPECT_EQ(row.value.lastSeen(), row.lastSeen);
    }
}

// Every pair of a set of values: equal exactly when they share a label, that is the same case
// with the same payload.
TEST(SensorAvailabilityTests, EqualOnlyForTheSameCaseAndPayload) {
    const Date seen = distantPast + 63'900'000'000s;
    struct Entry {
        const char* label;
        SensorAvailability value;
    };
    // Labels state the expected equality, so two entries may share one only if their values must
    // be equal. The second "1.4" is joined at run time, which gives it storage of its own and
    // shows that the text is compared.
    const std::vector<Entry> entries = {
        {"helper 1.4", SensorAvailability::helper("1.4")},
        {"helper 1.4", SensorAvailability::helper(std::string("1.") + "4")},
        {"helper dev", SensorAvailability::helper("dev")},
        {"helper empty", SensorAvailability::helper("")},
        {"stale seen", SensorAvailability::helperStale(seen)},
        {"stale seen", SensorAvailability::helperStale(seen)},
        {"stale a microsecond later", SensorAvailability::helperStale(seen + 1us)},
        {"stale distant past", SensorAvailability::helperStale(distantPast)},
        {"direct", SensorAvailability::direct()},
        {"direct", SensorAvailability::direct()},
        {"missing", SensorAvailability::helperMissing()},
        {"missing", SensorAvailability::helperMissing()},
    };
    // Both loops cover the full list, so each pair is tried in both orders and each entry against
    // itself. Of the 144 comparisons 20 are equal: four labels that occur twice give 16, and four
    // single ones give 4.
    for (const Entry& a : entries) {
        for (const Entry& b : entries) {
            SCOPED_TRACE(std::string(a.label) + " vs " + b.label);
            // The std::string on one side makes this compare text; two const char* would compare
            // addresses.
            const bool same = std::string(a.label) == b.label;
            EXPECT_EQ(a.value == b.value, same);
            EXPECT_EQ(a.value != b.value, !same);
        }
    }
}

}  // namespace
}  // namespace orrelin
