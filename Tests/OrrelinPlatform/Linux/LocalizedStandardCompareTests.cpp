// The order of names in lists under an English locale: case ignored, accents not, digit runs
// by value. The collator follows the process's locale at its first use, so every comparison
// here goes through compare(), which sets the locale before the first one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrrelinPlatform/MountedVolumes.hpp"

namespace orrelin::platform {
namespace {

std::weak_ordering compare(std::string_view a, std::string_view b) {
    static const bool localeSet = ::setenv("LC_ALL", "en_US.UTF-8", 1) == 0;
    EXPECT_TRUE(localeSet);
    return localizedStandardCompare(a, b);
}

const char* text(std::weak_ordering order) {
    return order < 0 ? "less" : (order > 0 ? "greater" : "equivalent");
}

TEST(LocalizedStandardCompareTests, OrdersNamesAsAFileManagerLists) {
    struct Row {
        std::string a;
        std::string b;
        std::weak_ordering expected;
    };
    const auto less = std::weak_ordering::less;
    const auto same = std::weak_ordering::equivalent;
    const Row rows[] = {
        {"archive", "Backup", less},  // bytes would put every capital first
        {"Zebra", "apple", std::weak_ordering::greater},
        {"System", "system", same},
        {"USB STICK", "usb stick", same},
        {"Disk 2", "Disk 10", less},  // digit runs by value
        {"Disk 9", "Disk 10", less},
        {"Disk 10", "Disk 100", less},
        {"photos9", "photos10", less},
        {"Vol 2b", "Vol 10a", less},
        {"Disk 18446744073709551616", "Disk 18446744073709551617", less},  // beyond 64 bits
        {"resume", "résumé", less},                                        // accents still count
        {"Résumé", "résumé", same},
        {"", "a", less},
        {"a", "ab", less},
        {"Ünïcödé", "Unicode", std::weak_ordering::greater},
        {"\xff\xfe", "\xff\xfe", same},  // not UTF-8: still an order, no failure
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a + " | " + row.b);
        EXPECT_STREQ(text(compare(row.a, row.b)), text(row.expected));
        // The order is antisymmetric, which a sort relies on.
        EXPECT_STREQ(text(compare(row.b, row.a)), text(0 <=> row.expected));
    }
}

TEST(LocalizedStandardCompareTests, SortsAVolumeListLikeAPerson) {
    std::vector<std::string> names = {"Disk 10", "backup", "Disk 2", "Archive",
                                      "disk 1",  "Ümlaut", "Zip"};
    std::ranges::stable_sort(
        names, [](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
    const std::vector<std::string> expected = {"Archive", "backup", "disk 1", "Disk 2",
                                               "Disk 10", "Ümlaut", "Zip"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace orrelin::platform
