// The decisions behind the Foundation-only services, which the Objective-C++ files hand their
// answers to: which resource values count, the group identifiers that may name a container, and
// the order of names.
#include "OrrelinPlatform/Darwin/FoundationValues.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <optional>
#include <string>

namespace orrelin::platform::darwin {
namespace {

// Checks, with plain C++ values, the choices made about what Foundation answers. text() and
// number() build the answers, and a default FoundationValue stands for none. The functions under
// test take their input as arguments, so nothing is set up beforehand and the tests can run in any
// order. Three of them walk a table and name the row in the trace.
FoundationValue text(const char* value) {
    return std::string(value);
}
// Carries both readings of one number: the capacity keys take the integer, the browsable key takes
// the truth.
FoundationValue number(std::int64_t integer, bool truth) {
    return FoundationNumber{integer, truth};
}

TEST(DarwinFoundationValuesTests, ResourceValuesKeepOnlyTheTypesTheirKeysPromise) {
    struct Row {
        const char* label;
        FoundationValue name, total, available, browsable;
        VolumeResourceValues expected;
    };
    // A value of the wrong type is dropped for its own key and never converted: the text "500"
    // gives no capacity and "YES" gives no truth. An empty name is kept, since it is still a text,
    // and so differs from an absent one.
    const Row rows[] = {
        {"all four",
         text("Macintosh HD"),
         number(500'000'000'000, true),
         number(120'000'000'000, true),
         number(1, true),
         {"Macintosh HD", 500'000'000'000, 120'000'000'000, true}},
        {"a hidden volume reports not browsable",
         text("Preboot"),
         number(10, true),
         number(5, true),
         number(0, false),
         {"Preboot", 10, 5, false}},
        {"nothing reported", {}, {}, {}, {}, {}},
        {"a number for the name, texts for the numbers",
         number(7, true),
         text("500"),
         text("1"),
         text("YES"),
         {}},
        {"an empty name is a name",
         text(""),
         {},
         {},
         {},
         {"", std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(volumeResourceValues(row.name, row.total, row.available, row.browsable),
                  row.expected);
    }
}

TEST(DarwinFoundationValuesTests, OnlyTheResourceValuesAskedForAreKept) {
    const VolumeResourceValues all{"Data", 1000, 400, true};
    struct Row {
        VolumeKeys keys;
        VolumeResourceValues expected;
    };
    // The keys are bits, so a request is an OR of them, and 0 asks for nothing although all four
    // values are known.
    const Row rows[] = {
        {allVolumeKeys, all},
        {0, {}},
        {volumeNameKey | volumeIsBrowsableKey, {"Data", std::nullopt, std::nullopt, true}},
        {volumeTotalCapacityKey | volumeAvailableCapacityForImportantUsageKey,
         {std::nullopt, 1000, 400, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        EXPECT_EQ(onlyKeys(all, row.keys), row.expected);
    }
}

TEST(DarwinFoundationValuesTests, OnlyTextsAreTexts) {
    EXPECT_EQ(textOf(text("0.1.0")), "0.1.0");
    EXPECT_EQ(textOf(number(1, true)), std::nullopt);  // a version written as a number
    EXPECT_EQ(textOf({}), std::nullopt);
}

TEST(DarwinFoundationValuesTests, AGroupIdentifierIsOnePlainComponent) {
    struct Row {
        std::string group;
        bool plain;
    };
    // Two dots are refused only as the whole name: "..group" is an ordinary component, while ".."
    // would climb a directory. The last row passes its length, 5 + 1 + 1 = 7, because the string
    // would otherwise end at the zero byte and look plain.
    const Row rows[] = {
        {"group.kelbo.orrelin", true},
        {"A1B2C3D4E5.kelbo.orrelin", true},
        {"..group", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../etc", false},
        {"group/kelbo", false},
        {std::string("group\0x", 7), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.group);
        EXPECT_EQ(isPlainGroupComponent(row.group), row.plain);
    }
}

TEST(DarwinFoundationValuesTests, ComparisonResultsAndTheByteFallback) {
    EXPECT_EQ(orderingOfComparisonResult(-1), std::weak_ordering::less);
    EXPECT_EQ(orderingOfComparisonResult(0), std::weak_ordering::equivalent);
    EXPECT_EQ(orderingOfComparisonResult(1), std::weak_ordering::greater);
    // A result outside -1, 0 and 1 orders nothing.
    EXPECT_EQ(orderingOfComparisonResult(7), std::weak_ordering::equivalent);
    // The first difference is 0xff against the space, 0x20. Compared as signed char, 0xff would be
    // -1 and come first, so this holds only for unsigned bytes.
    EXPECT_EQ(byteOrdering("Disk\xff", "Disk 2"), std::weak_ordering::greater);
    // 0x42 before 0x61: the fallback does not fold case.
    EXPECT_EQ(byteOrdering("B", "a"), std::weak_ordering::less);
    EXPECT_EQ(byteOrdering("x", "x"), std::weak_ordering::equivalent);
}

}  // namespace
}  // namespace orrelin::platform::darwin
