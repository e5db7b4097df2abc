#include "OrrelinCore/SensorFeedStore.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

// Each system's expectations, from the Linux/ or Darwin/ folder beside this file.
#include "FeedStoreSystem.hpp"
#include "OrrelinCore/internal/SensorFeedGroup.hpp"
#include "Support/Dates.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using testing::at;

// A feed whose content follows from `serial`: the number of readings, their values and the
// version text all differ from one serial to the next, so a document mixed from two writes, or
// cut short, cannot pass for a whole one.
SensorFeed numberedFeed(int serial) {
    Temperatures temperatures;
    for (int i = 0; i < serial % 13; ++i) {
        temperatures.readings.push_back(
            {"TC" + std::to_string(i) + "P", SensorGroup::cpu, serial + i / 8.0});
    }
    Fans fans;
    fans.readings.push_back({serial % 10, 1000.0 + serial, 500, std::nullopt});
    return SensorFeed(at(2025, 3, 1, 9, 30, 5) + seconds{serial}, std::to_string(serial),
                      std::move(temperatures), std::move(fans));
}

bool isConsistent(const SensorFeed& feed) {
    return feed == numberedFeed(std::stoi(feed.helperVersion));
}

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A directory that exists but takes no new file, not even from root, and the mode of a feed file
// come from the system's own FeedStoreSystem.hpp.
using testing::feedFileMode;
using testing::unwritableDirectory;

// A fresh directory per test, removed afterwards.
class SensorFeedStoreTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Runtime directories are memory file systems; /dev/shm is one too, and it spares the
        // disk flush that ext4 performs when a rename replaces a file.
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "orrelin-feed-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        scratch_ = pattern;
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // The names in a directory, to show that no temporary file is left behind.
    std::set<std::string> names(const fs::path& directory) const {
        std::set<std::string> result;
        for (const auto& entry : fs::directory_iterator(directory)) {
            result.insert(entry.path().filename().string());
        }
        return result;
    }

    fs::path scratch_;
};

TEST_F(SensorFeedStoreTests, WriteCreatesTheContainerAndReplacesTheFile) {
    const fs::path file = scratch_ / "runtime" / "group.kelbo.orrelin" / "sensors.json";
    SensorFeedStore::write(numberedFeed(1), file);
    EXPECT_EQ(contents(file), encodeSensorFeed(numberedFeed(1)));
    EXPECT_EQ(SensorFeedStore::read(file), numberedFeed(1));

    SensorFeedStore::write(numberedFeed(20), file);  // the directory exists now
    EXPECT_EQ(SensorFeedStore::read(file), numberedFeed(20));
    EXPECT_EQ(names(file.parent_path()), std::set<std::string>{"sensors.json"});
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, feedFileMode);
}

TEST_F(SensorFeedStoreTests, RemovesOnlyTheLeftoverTemporaryFilesOfItsFeed) {
    const fs::path container = scratch_ / "group.kelbo.orrelin";
    const fs::path file = container / "sensors.json";
    SensorFeedStore::write(numberedFeed(4), file);
    struct Row {
        const char* name;
        bool directory;
        bool removed;
    };
    const Row rows[] = {
        {".sensors.json.a1B2c3", false, true},  // a write killed before its rename
        {".sensors.json.ZZZZZZ", false, true},
        {".sensors.json.a1B2c", false, false},  // not the six characters of a temporary name
        {".sensors.json.a1B2c3d", false, false},
        {".sensors.json.a1-2c3", false, false},
        {".other.json.a1B2c3", false, false},  // another file's
        {"sensors.json.a1B2c3", false, false},
        {".sensors.json.dir123", true, false},  // not a file
        {"notes.txt", false, false},
    };
    for (const Row& row : rows) {
        if (row.directory) {
            fs::create_directories(container / row.name);
        } else {
            put(container / row.name, "{\"format\":1,");
        }
    }
    EXPECT_EQ(SensorFeedStore::removeLeftoverTemporaryFiles(file), 2u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fs::exists(container / row.name), !row.removed);
    }
    EXPECT_EQ(SensorFeedStore::read(file), numberedFeed(4));  // the feed itself stays
    // A container that does not exist has nothing to remove.
    EXPECT_EQ(SensorFeedStore::removeLeftoverTemporaryFiles(scratch_ / "none" / "sensors.json"),
              0u);
}

TEST_F(SensorFeedStoreTests, FailedWriteLeavesThePreviousFileAndNoTemporaryFile) {
    SensorFeed unencodable = numberedFeed(3);
    unencodable.temperatures->readings[1].celsius = std::numeric_limits<double>::infinity();

    struct Row {
        const char* name;
        std::function<fs::path(const fs::path&)> prepare;  // returns the path to write to
        SensorFeed feed;
        std::string message;  // what() must start with this
    };
    const Row rows[] = {
        {"non-finite temperature",
         [](const fs::path& dir) {
             SensorFeedStore::write(numberedFeed(2), dir / "sensors.json");
             return dir / "sensors.json";
         },
         unencodable, "cannot encode the feed: celsius of TC1P is not a finite number"},
        {"container is a regular file",
         [](const fs::path& dir) {
             put(dir / "container", "not a directory");
             return dir / "container" / "sensors.json";
         },
         numberedFeed(2), std::string("cannot create the directory: ") + std::strerror(ENOTDIR)},
        {"container's parent is a regular file",
         [](const fs::path& dir) {
             put(dir / "base", "not a directory");
             return dir / "base" / "group" / "sensors.json";
         },
         numberedFeed(2), std::string("cannot create the directory: ") + std::strerror(ENOTDIR)},
        {"target is a directory",
         [](const fs::path& dir) {
             fs::create_directories(dir / "sensors.json" / "inside");
             return dir / "sensors.json";
         },
         numberedFeed(2), std::string("cannot replace the file: ")},
        {"no files can be created in the directory",
         [](const fs::path&) { return unwritableDirectory / "sensors.json"; }, numberedFeed(2),
         "cannot create a temporary file: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path dir = scratch_ / row.name;
        fs::create_directory(dir);
        const fs::path target = row.prepare(dir);
        const auto before = names(dir);
        const std::string previous = fs::is_regular_file(target) ? contents(target) : "";
        try {
            SensorFeedStore::write(row.feed, target);
            ADD_FAILURE() << "written";
        } catch (const std::exception& error) {
            EXPECT_TRUE(std::string_view(error.what()).starts_with(row.message)) << error.what();
            EXPECT_EQ(std::string_view(error.what()).find(target.string()), std::string::npos);
        }
        EXPECT_EQ(names(dir), before);
        if (!previous.empty()) {
            EXPECT_EQ(contents(target), previous);
        }
    }
}

TEST_F(SensorFeedStoreTests, ReadAcceptsOnlyWholeFeedsOfTheCurrentFormat) {
    const std::string valid = encodeSensorFeed(numberedFeed(5));
    std::string atLimit = valid;
    atLimit.resize(SensorFeedStore::maximumFileSize, ' ');  // trailing whitespace is valid JSON
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> prepare;  // creates the feed file (or not)
        bool readable;
    };
    const Row rows[] = {
        {"missing file", [](const fs::path&) {}, false},
        {"empty file", [](const fs::path& file) { put(file, ""); }, false},
        {"current format", [&](const fs::path& file) { put(file, valid); }, true},
        {"format 2",
         [](const fs::path& file) {
             put(file, R"({"format":2,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"2"})");
         },
         false},
        {"format 0",
         [](const fs::path& file) {
             put(file, R"({"format":0,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"0"})");
         },
         false},
        {"extra keys",
         [](const fs::path& file) {
             put(file, R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1",)"
                       R"("uptime":12,"fans":{"readings":[],"count":0}})");
         },
         true},
        {"group outside the eight",
         [](const fs::path& file) {
             put(file,
                 R"({"format":1,"timestamp":"2025-03-01T09:30:05Z","helperVersion":"1",)"
                 R"("temperatures":{"readings":[{"key":"TZ0P","group":"Disk","celsius":1}]}})");
         },
         false},
        {"cut short", [&](const fs::path& file) { put(file, valid.substr(0, valid.size() - 1)); },
         false},
        {"as large as allowed", [&](const fs::path& file) { put(file, atLimit); }, true},
        {"one byte too large", [&](const fs::path& file) { put(file, atLimit + " "); }, false},
        {"a directory", [](const fs::path& file) { fs::create_directory(file); }, false},
        {"a FIFO without writer",  // must not block
         [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, false},
        {"a symbolic link to a feed",
         [&](const fs::path& file) {
             put(file.parent_path() / "elsewhere.json", valid);
             fs::create_symlink("elsewhere.json", file);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path dir = scratch_ / row.name;
        fs::create_directory(dir);
        const fs::path file = dir / "sensors.json";
        row.prepare(file);
        const auto feed = SensorFeedStore::read(file);
        EXPECT_EQ(feed.has_value(), row.readable);
        if (feed) {
            EXPECT_EQ(feed->format, SensorFeed::currentFormat);
        }
    }
}

// A reader polling the file while the writer replaces it must always find a whole feed.
TEST_F(SensorFeedStoreTests, ReaderNeverSeesAPartialFile) {
    const fs::path file = scratch_ / "sensors.json";
    SensorFeedStore::write(numberedFeed(0), file);
    constexpr int writes = 3000;
    std::atomic<bool> writing = true;
    int reads = 0;
    int whole = 0;
    std::thread reader([&] {
        while (writing.load()) {
            ++reads;
            const auto feed = SensorFeedStore::read(file);
            if (feed && isConsistent(*feed)) {
                ++whole;
            }
        }
    });
    for (int serial = 1; serial <= writes; ++serial) {
        SensorFeedStore::write(numberedFeed(serial), file);
    }
    writing = false;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(whole, reads);
    EXPECT_EQ(SensorFeedStore::read(file), numberedFeed(writes));
    EXPECT_EQ(names(scratch_), std::set<std::string>{"sensors.json"});
}

TEST(SensorFeedStoreFreshnessTests, FreshWhileYoungerThanFifteenSeconds) {
    const Date now = at(2025, 3, 1, 9, 30, 20);
    struct Row {
        const char* name;
        Date timestamp;
        bool fresh;
    };
    const Row rows[] = {
        {"14.9 s old", now - milliseconds{14900}, true},
        {"14.999999 s old", now - microseconds{14999999}, true},
        {"exactly 15 s old", now - seconds{15}, false},
        {"15.000001 s old", now - microseconds{15000001}, false},
        {"a day old", now - days{1}, false},
        {"taken now", now, true},
        {"5 s in the future", now + seconds{5}, true},
        {"a year in the future", now + days{365}, true},
        {"earliest date", Date::min(), false},
        {"latest date", Date::max(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SensorFeed feed(row.timestamp, "1", std::nullopt, std::nullopt);
        EXPECT_EQ(SensorFeedStore::isFresh(feed, now), row.fresh);
    }
    // Differences too large for 64 bits of microseconds.
    EXPECT_FALSE(SensorFeedStore::isFresh(SensorFeed(Date::min(), "1", {}, {}), Date::max()));
    EXPECT_TRUE(SensorFeedStore::isFresh(SensorFeed(Date::max(), "1", {}, {}), Date::min()));
}

// A feed taken at 09:30:05.9 is judged by the whole second the file keeps.
TEST_F(SensorFeedStoreTests, AgeIsJudgedFromTheWrittenSecond) {
    const fs::path file = scratch_ / "sensors.json";
    const Date taken = at(2025, 3, 1, 9, 30, 5, 900000);
    SensorFeedStore::write(SensorFeed(taken, "1", std::nullopt, std::nullopt), file);
    const auto feed = SensorFeedStore::read(file);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->timestamp, at(2025, 3, 1, 9, 30, 5));
    const Date now = taken + milliseconds{14500};  // truly 14.5 s old, 15.4 s by the file
    EXPECT_FALSE(SensorFeedStore::isFresh(*feed, now));
}

TEST(SensorFeedStoreGroupTests, FirstEntitledGroupElseTheDefault) {
    using SensorFeedStore::detail::chooseGroupIdentifier;
    EXPECT_EQ(chooseGroupIdentifier({}), "group.kelbo.orrelin");
    EXPECT_EQ(chooseGroupIdentifier({"TEAM1.group.kelbo.orrelin", "group.kelbo.orrelin"}),
              "TEAM1.group.kelbo.orrelin");
    EXPECT_EQ(chooseGroupIdentifier({"", "group.kelbo.orrelin"}), "");
    // The test program carries no application-group entitlement (a Linux process has no code
    // signature at all), so it uses the default group.
    EXPECT_EQ(SensorFeedStore::groupIdentifier(), SensorFeedStore::defaultGroupIdentifier);
}

}  // namespace
}  // namespace orrelin
