/*
 * Checks how a list of mounted volumes becomes a list of disk usages, and how one usage derives
 * its used bytes and fraction. Volumes are built by hand and put into a fake platform source,
 * which a DiskSampler reads when sample() is called; the result is compared by name, by path or as
 * whole values. The fake also records how often the list was fetched and which volumes were asked
 * for their capacities, so the tests pin the cost as well as the outcome. Expected names depend on
 * the locale set before the first comparison.
 */
#include "OrrelinCore/Samplers/DiskSampler.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

// The sizes are unsigned, so 100 total with 150 available would wrap to a huge figure if simply
// subtracted; 0 is expected instead. A total of 0 must give the fraction 0 rather than the NaN of
// 0/0. The fractions can be compared exactly because 0, 0.75 and 1 have exact double values.
TEST(VolumeUsageTests, UsedNeverWrapsAndItsFractionStaysWithinZeroToOne) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        std::uint64_t total;
        std::uint64_t available;
        std::uint64_t used;
        double fraction;
    };
    const Row rows[] = {
        {200, 50, 150, 0.75}, {200, 0, 200, 1},  // nothing available: full
        {200, 200, 0, 0},     {100, 150, 0, 0},  // reports more available than total
        {0, 0, 0, 0},         {0, 50, 0, 0},    {kMax, 0, kMax, 1},
        {kMax, kMax, 0, 0},   {1, kMax, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.available << " available of " << row.total);
        const VolumeUsage volume{"Data", "/Volumes/Data", row.total, row.available};
        EXPECT_EQ(volume.used(), row.used);
        EXPECT_EQ(volume.usedFraction(), row.fraction);
        EXPECT_EQ(volume.id(), "/Volumes/Data");
    }
}

using platform::MountedVolume;
using platform::VolumeResourceValues;

// Names are ordered by the user's locale, fixed at the first comparison; English rules here.
[[maybe_unused]] const bool kLocaleSet = ::setenv("LC_ALL", "en_US.UTF-8", 1) == 0;

// A volume as the platform lists it, with every resource value reported.
MountedVolume volume(std::string path, std::optional<std::string> name, std::int64_t total = 1000,
                     std::int64_t available = 400) {
    // For "/Volumes/Data" the last slash is at index 8, so the component starts at 9 and is
    // "Data". The root would yield an empty string that way and is therefore handled apart. This
    // has to be worked out before path is moved from below.
    std::string last = path == "/" ? "/" : path.substr(path.rfind('/') + 1);
    return {std::move(path), std::move(last),
            VolumeResourceValues{std::move(name), total, available, true}};
}

// Runs one sample on a new sampler, so no state passes between rows. The call count holds for each
// use of this helper: one sample fetches the volume list exactly once. The check is an EXPECT
// because a fatal ASSERT cannot be used in a function that returns a value.
std::vector<VolumeUsage> sample(std::vector<MountedVolume> volumes) {
    auto fake = std::make_shared<testing::FakeMountedVolumes>();
    fake->volumes = std::move(volumes);
    DiskSampler sampler(fake);
    std::vector<VolumeUsage> result = sampler.sample();
    EXPECT_EQ(fake->calls, 1);
    return result;
}

std::vector<std::string> names(const std::vector<VolumeUsage>& volumes) {
    std::vector<std::string> result;
    for (const VolumeUsage& volume : volumes) {
        result.push_back(volume.name);
    }
    return result;
}

// Each row is listed in an order that differs from the expected one. Byte order would put "Backup"
// before "archive" and "Disk 10" before "Disk 2", so both rows fail under a plain string
// comparison. The root is recognised by its path "/", which is why "zzz" still leads. In the last
// row the three spellings tell the otherwise equal names apart.
TEST(DiskSamplerTests, ListsTheRootFirstThenNamesAsAPersonReadsThem) {
    struct Row {
        const char* what;
        std::vector<MountedVolume> listed;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"case ignored",
         {volume("/Volumes/Backup", "Backup"), volume("/", "System"),
          volume("/Volumes/Archive", "archive")},
         {"System", "archive", "Backup"}},
        {"digit runs by value",
         {volume("/Volumes/D10", "Disk 10"), volume("/Volumes/D2", "Disk 2")},
         {"Disk 2", "Disk 10"}},
        {"the root first whatever its name",
         {volume("/Volumes/A", "Aardvark"), volume("/Volumes/B", "Bee"), volume("/", "zzz")},
         {"zzz", "Aardvark", "Bee"}},
        {"an empty name is a name, and sorts first",
         {volume("/media/x", "x"), volume("/media/Untitled", "")},
         {"", "x"}},
        {"equal names keep the listed order",
         {volume("/media/one", "Data", 10), volume("/", "Root"), volume("/media/two", "data", 20),
          volume("/media/three", "DATA", 30)},
         {"Root", "Data", "data", "DATA"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<VolumeUsage> result = sample(row.listed);
        EXPECT_EQ(names(result), row.names);
    }
}

TEST(DiskSamplerTests, VolumesWithEqualNamesKeepTheListedOrder) {
    // Enough volumes that an unstable sort would move them (small ranges are sorted by
    // insertion, which happens to be stable).
    std::vector<MountedVolume> listed;
    std::vector<std::string> paths;
    // The three spellings differ only in case, so all 40 volumes compare equal by name and only
    // their listed order can decide.
    const char* spellings[] = {"disk", "DISK", "Disk"};
    for (int i = 0; i < 40; ++i) {
        paths.push_back("/media/" + std::to_string(i));
        // The totals are distinct and jump about, 1000, 1041, 1082, 1022 for the first four, so a
        // comparison that fell back on size would disturb the order and be noticed.
        listed.push_back(volume(paths.back(), spellings[i % 3], 1000 + (i * 7919) % 101));
    }
    // The root is listed between /media/16 and /media/17 but expected in front. Taking it out must
    // leave the volumes on both sides of it in their order.
    listed.insert(listed.begin() + 17, volume("/", "Root"));
    paths.insert(paths.begin(), "/");

    std::vector<std::string> sorted;
    for (const VolumeUsage& usage : sample(listed)) {
        // Paths are collected because the spellings repeat and could not show which volume went
        // where.
        sorted.push_back(usage.path);
    }
    EXPECT_EQ(sorted, paths);
}

TEST(DiskSamplerTests, KeepsBrowsableVolumesThatReportASize) {
    struct Row {
        const char* what;
        // Two levels can be absent: an empty outer optional means that no values were fetched for
        // the volume, while an empty field inside means that just this value was not reported.
        std::optional<VolumeResourceValues> resources;
        std::optional<VolumeUsage> expected;  // absent: left out
    };
    const Row rows[] = {
        {"all reported", VolumeResourceValues{"Data", 1000, 400, true},
         VolumeUsage{"Data", "/Volumes/Data", 1000, 400}},
        {"not browsable", VolumeResourceValues{"Data", 1000, 400, false}, std::nullopt},
        {"browsable not reported", VolumeResourceValues{"Data", 1000, 400, std::nullopt},
         VolumeUsage{"Data", "/Volumes/Data", 1000, 400}},
        {"no total", VolumeResourceValues{"Data", std::nullopt, 400, true}, std::nullopt},
        {"total 0", VolumeResourceValues{"Data", 0, 0, true}, std::nullopt},
        {"negative total", VolumeResourceValues{"Data", -1, 0, true}, std::nullopt},
        {"no available", VolumeResourceValues{"Data", 1000, std::nullopt, true},
         VolumeUsage{"Data", "/Volumes/Data", 1000, 0}},
        {"negative available", VolumeResourceValues{"Data", 1000, -5, true},
         VolumeUsage{"Data", "/Volumes/Data", 1000, 0}},
        {"no name: the mount point's last component",
         VolumeResourceValues{std::nullopt, 1000, 400, true},
         VolumeUsage{"Data", "/Volumes/Data", 1000, 400}},
        {"an empty name as reported", VolumeResourceValues{"", 1000, 400, true},
         VolumeUsage{"", "/Volumes/Data", 1000, 400}},
        {"largest sizes",
         VolumeResourceValues{"Data", std::numeric_limits<std::int64_t>::max(),
                              std::numeric_limits<std::int64_t>::max(), true},
         VolumeUsage{"Data", "/Volumes/Data", 0x7fffffffffffffff, 0x7fffffffffffffff}},
        {"resources not fetched", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const MountedVolume listed{"/Volumes/Data", "Data", row.resources};
        // Between two readable volumes, so that leaving it out is not the whole result.
        const std::vector<VolumeUsage> result =
            sample({volume("/", "System"), listed, volume("/Volumes/Zip", "Zip")});
        // The two neighbours appear in every row, so the result has two entries when the volume is
        // left out and three when it is kept. The root leads, and "Zip" sorts after both "Data"
        // and the empty name, which fixes the place of the middle entry.
        std::vector<VolumeUsage> expected = {VolumeUsage{"System", "/", 1000, 400}};
        if (row.expected) {
            expected.push_back(*row.expected);
        }
        expected.push_back(VolumeUsage{"Zip", "/Volumes/Zip", 1000, 400});
        EXPECT_EQ(result, expected);
    }
}

// A volume that is not shown is never asked for its capacities: on Linux that asks the
// filesystem, which mounts an automounted share or hangs on an unreachable server. A volume
// whose capacities cannot be fetched is left out like one whose values cannot be.
TEST(DiskSamplerTests, AsksForCapacitiesOnlyOfBrowsableVolumes) {
    auto fake = std::make_shared<testing::FakeMountedVolumes>();
    fake->volumes = std::vector<MountedVolume>{
        volume("/", "System"),
        {"/proc/sys/fs/binfmt_misc", "binfmt_misc", VolumeResourceValues{"", 0, 0, false}},
        {"/Volumes/Unsaid", "Unsaid", VolumeResourceValues{"Unsaid", 10, 5, std::nullopt}},
        {"/Volumes/Gone", "Gone", std::nullopt},
        {"/mnt/share", "share", VolumeResourceValues{"share", 10, 5, false}},
        volume("/Volumes/Server", "Server"),
    };
    // This volume is browsable, so it is asked for its capacities, and the failed query then drops
    // it from the result.
    fake->unreachable = {"/Volumes/Server"};
    DiskSampler sampler(fake);
    EXPECT_EQ(sampler.sample(), (std::vector<VolumeUsage>{{"System", "/", 1000, 400},
                                                          {"Unsaid", "/Volumes/Unsaid", 10, 5}}));
    // The match is exact, order included. "Unsaid" is asked although it does not say whether it is
    // browsable, since only an explicit false hides a volume. "Gone" has no values at all and is
    // not asked.
    EXPECT_EQ(fake->capacityQueries,
              (std::vector<std::string>{"/", "/Volumes/Unsaid", "/Volumes/Server"}));
}

TEST(DiskSamplerTests, AVolumeWithoutAvailableSpaceIsFull) {
    const std::vector<VolumeUsage> result =
        sample({{"/Volumes/Full", "Full", VolumeResourceValues{"Full", 500, std::nullopt, true}}});
    // Stops the test here on an empty result, because the lines below index the first element.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].used(), 500u);
    EXPECT_EQ(result[0].usedFraction(), 1.0);
}

TEST(DiskSamplerTests, GivesAnEmptyListWhenNothingCanBeRead) {
    auto fake = std::make_shared<testing::FakeMountedVolumes>();
    // The sampler shares ownership of the fake, so replacing fake->volumes between calls changes
    // what the same sampler sees next.
    DiskSampler sampler(fake);
    fake->volumes = std::nullopt;  // no list at all
    EXPECT_TRUE(sampler.sample().empty());
    fake->volumes = std::vector<MountedVolume>{};
    EXPECT_TRUE(sampler.sample().empty());
    fake->volumes = std::vector<MountedVolume>{
        {"/", "/", std::nullopt},
        {"/Volumes/Gone", "Gone", std::nullopt},
        {"/Volumes/Empty", "Empty", VolumeResourceValues{"Empty", 0, 0, true}},
    };
    EXPECT_TRUE(sampler.sample().empty());
    // Three samples made three fetches: an empty or absent list is neither cached nor a reason to
    // stop asking.
    EXPECT_EQ(fake->calls, 3);

    // The list comes back as soon as the platform has one again: nothing is latched.
    fake->volumes = std::vector<MountedVolume>{volume("/", std::nullopt)};
    // No name was reported for the root, so the mount point's last component, "/", stands in as
    // its name.
    EXPECT_EQ(sampler.sample(), (std::vector<VolumeUsage>{{"/", "/", 1000, 400}}));
}

}  // namespace
}  // namespace orrelin
