// Linux only: the feed among other users. The runtime directory must be the user's own and
// closed to writers other than its owner; the store creates private folders and files whatever
// the umask, never writes through a symbolic link or into someone else's folder, and reads only
// the user's own feed. Giving files to another user needs root (as CI runs); such rows are
// skipped with a note otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "OrrelinPlatform/Posix/UserRuntimeDirectory.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/BlockingOpen.hpp"
#include "Support/FakeEnvironment.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;
using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

// Exercises the feed store on real folders: each test lays out owners, modes, links or a pipe
// below its own temporary directory, then checks which path is chosen, what is created, and
// whether a write or read is refused. Most tests run a table whose rows carry a function that sets
// the scene and returns false when it may not give a path away; the loop then prints a note and
// moves on. Rows get numbered folders, so none sees what another left behind.
constexpr uid_t otherUser = 65534;

// Gives `path` (not followed) to the other user; false when this user may not.
bool giveToOtherUser(const fs::path& path) {
    // The user is checked first, so without root nothing is touched. lchown changes a symbolic
    // link itself, not its target.
    return ::getuid() == 0 && ::lchown(path.c_str(), otherUser, otherUser) == 0;
}

// The mask drops the file type and keeps the permission bits: 040700 becomes 0700. A path that
// cannot be examined gives 07777, which equals none of the modes expected here, so a missing file
// fails the comparison.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

// The date is fixed, so two feeds made with the same version compare equal and a feed read back
// can be checked against a newly built one.
SensorFeed feedOf(const std::string& version) {
    return SensorFeed(Date{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}}, version,
                      std::nullopt, std::nullopt);
}

class SensorFeedStorePrivacyTests : public ::testing::Test {
protected:
    TemporaryDirectory directory;
};

TEST_F(SensorFeedStorePrivacyTests, UsesOnlyARuntimeDirectoryOfTheUserThatOthersCannotWrite) {
    const fs::path cache = directory.path() / "cache";
    struct Row {
        const char* name;
        std::function<bool(const fs::path& runtime)> prepare;  // false: needs root
        bool used;
    };
    const Row rows[] = {
        {"private", [](const fs::path& r) { return fs::create_directory(r); }, true},
        {"readable by others",
         [](const fs::path& r) {
             fs::create_directory(r);
             // Set explicitly after creation, because the mode of a new folder depends on the
             // umask. Others may enter and read here but not write, which is still accepted.
             fs::permissions(r, static_cast<fs::perms>(0755));
             return true;
         },
         true},
        {"not there yet (made private when needed)", [](const fs::path&) { return true; }, true},
        {"shared like /tmp",
         [](const fs::path& r) {
             fs::create_directory(r);
             // The sticky bit does not help: others can still create entries, so the folder is
             // refused.
             fs::permissions(r, static_cast<fs::perms>(01777));
             return true;
         },
         false},
        {"writable by the group",
         [](const fs::path& r) {
             fs::create_directory(r);
             fs::permissions(r, static_cast<fs::perms>(0770));
             return true;
         },
         false},
        {"a file",
         [](const fs::path& r) {
             writeFile(r, "");
             return true;
         },
         false},
        {"another user's",
         [](const fs::path& r) {
             fs::create_directory(r);
             // The mode is as private as it can be, so the owner alone is the reason for refusal.
             fs::permissions(r, static_cast<fs::perms>(0700));
             return giveToOtherUser(r);
         },
         false},
    };
    // The first refusal of the process is said once on standard error, the rest are silent.
    ::testing::internal::CaptureStderr();
    int refused = 0;
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The index grows for skipped rows too, so the names stay tied to the table: the row
        // shared like /tmp is the fourth and always gets run3.
        const fs::path runtime = directory.path() / ("run" + std::to_string(index++));
        if (!row.prepare(runtime)) {
            // Notes go to standard output, since standard error is being captured and compared
            // below.
            std::cout << "[ NOTE     ] " << row.name << ": needs root to give a folder away\n";
            continue;
        }
        // Lasts for one row. With HOME unset, the cache folder is the only fallback a refused
        // runtime directory can lead to.
        const testing::FakeEnvironment variables({{"XDG_RUNTIME_DIR", runtime.string()},
                                                  {"XDG_CACHE_HOME", cache.string()},
                                                  {"HOME", std::nullopt}});
        EXPECT_EQ(platform::userRuntimeDirectory(), row.used ? runtime : cache);
        EXPECT_EQ(SensorFeedStore::url(),
                  (row.used ? runtime : cache) / "group.kelbo.orrelin" / "sensors.json");
        refused += row.used ? 0 : 1;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_GT(refused, 0);
    // An exact match proves both halves: run3 is the first row refused, and the later refusals
    // added nothing. It needs a process in which no runtime directory was refused before this
    // test.
    EXPECT_EQ(said, "Not using XDG_RUNTIME_DIR " + (directory.path() / "run3").string() +
                        ": others can write to it\n");
}

TEST_F(SensorFeedStorePrivacyTests, CreatesPrivateFoldersAndFilesWhateverTheUmask) {
    // From a mask that removes nothing to one that removes all access for group and others. Folder
    // names use the decimal value, so 022 gives umask18 and 077 gives umask63.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        const fs::path runtime = directory.path() / ("umask" + std::to_string(mask));
        const fs::path feed = runtime / "deeper" / "group.kelbo.orrelin" / "sensors.json";
        // The umask belongs to the whole process, so it is put back before the results are
        // checked.
        const mode_t saved = ::umask(mask);
        SensorFeedStore::write(feedOf("1.0"), feed);
        std::error_code error;
        platform::createPrivateDirectories(runtime / "other" / "folder", error);
        ::umask(saved);
        EXPECT_FALSE(error) << error.message();
        // The folders in between count as well: a private last folder below an open one would not
        // pass.
        for (const fs::path& folder : {runtime, runtime / "deeper", feed.parent_path(),
                                       runtime / "other", runtime / "other" / "folder"}) {
            SCOPED_TRACE(folder.string());
            EXPECT_EQ(modeOf(folder), 0700u);
        }
        EXPECT_EQ(modeOf(feed), 0600u);
        EXPECT_EQ(SensorFeedStore::read(feed), feedOf("1.0"));
    }
}

TEST_F(SensorFeedStorePrivacyTests, WritesOnlyIntoTheUsersOwnFolder) {
    struct Row {
        const char* name;
        std::function<bool(const fs::path& container, const fs::path& elsewhere)> plant;
        std::string why;
    };
    const Row rows[] = {
        {"a symbolic link to a folder",
         [](const fs::path& container, const fs::path& elsewhere) {
             // The target has to exist, or a write through the link would fail for that reason
             // alone.
             fs::create_directories(elsewhere);
             fs::create_directory_symlink(elsewhere, container);
             return true;
         },
         "it is a symbolic link"},
        {"another user's folder",
         [](const fs::path& container, const fs::path&) {
             fs::create_directories(container);
             return giveToOtherUser(container);
         },
         "it belongs to another user"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path base = directory.path() / ("write" + std::to_string(index++));
        const fs::path container = base / "run" / "group.kelbo.orrelin";
        const fs::path elsewhere = base / "elsewhere";
        // Only the parent is made here; the container itself is left to the row's function, which
        // may put a link in its place.
        fs::create_directories(container.parent_path());
        if (!row.plant(container, elsewhere)) {
            std::cout << "[ NOTE     ] " << row.name << ": needs root to give a folder away\n";
            continue;
        }
        try {
            // Returning normally is a failure, and so is an exception with another text, so each
            // row is refused for its own reason.
            SensorFeedStore::write(feedOf("1.0"), container / "sensors.json");
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "the directory is not a private folder: " + row.why);
        }
        EXPECT_FALSE(fs::exists(elsewhere / "sensors.json"));
        std::error_code ignored;
        // Catches leftovers under any name, not just the feed's. If the folder cannot be examined,
        // is_empty returns false and the check fails.
        EXPECT_TRUE(fs::is_empty(fs::is_symlink(container) ? elsewhere : container, ignored));
    }
}

TEST_F(SensorFeedStorePrivacyTests, ReadsOnlyTheUsersOwnFeed) {
    struct Row {
        const char* name;
        std::function<bool(const fs::path& feed)> plant;  // after a good feed was written
    };
    const Row rows[] = {
        {"a feed of another user", [](const fs::path& feed) { return giveToOtherUser(feed); }},
        {"in another user's folder",
         [](const fs::path& feed) { return giveToOtherUser(feed.parent_path()); }},
        {"in a symbolic link to the user's folder",
         [](const fs::path& feed) {
             // The feed keeps its content and owner and is still reachable under the old path, so
             // the link is the only difference.
             const fs::path real = feed.parent_path().string() + ".real";
             fs::rename(feed.parent_path(), real);
             fs::create_directory_symlink(real, feed.parent_path());
             return true;
         }},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path feed =
            directory.path() / ("read" + std::to_string(index++)) / "group" / "sensors.json";
        SensorFeedStore::write(feedOf("FORGED"), feed);
        // Shows that the feed was readable before the change, so the empty result below comes from
        // what the row did.
        ASSERT_EQ(SensorFeedStore::read(feed), feedOf("FORGED"));  // the user's own: read
        if (!row.plant(feed)) {
            std::cout << "[ NOTE     ] " << row.name << ": needs root to give a file away\n";
            continue;
        }
        EXPECT_EQ(SensorFeedStore::read(feed), std::nullopt);
    }
}

TEST_F(SensorFeedStorePrivacyTests, KernelFilesAreNotWaitedForWhenANamedPipeStandsInForThem) {
    const fs::path fifo = directory.path() / "stat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    platform::KernelFile file(fifo);
    // Starts as true so that the last check also fails if the function never ran. A plain open of
    // a named pipe for reading waits until a writer comes, and there is none here.
    bool read = true;
    EXPECT_TRUE(testing::returnsWithoutAWriter(fifo, [&] { read = file.readWhole().has_value(); }));
    EXPECT_FALSE(read);
}

}  // namespace
}  // namespace orrelin
