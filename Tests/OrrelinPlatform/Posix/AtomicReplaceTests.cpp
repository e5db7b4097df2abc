// The one atomic replacement: the new file's contents and exact mode whatever the umask, each
// failing step with its errno and nothing left behind, the refusal of a special target, and the
// clean-up that touches only this user's temporary files of one target.
#include "OrrelinPlatform/Posix/AtomicReplace.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinPlatform/Posix/Directory.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;
using Step = ReplaceError::Step;

// Runs the replacement and its helpers on real files, each TEST_F in a temporary directory of its
// own. Tests put files, folders, FIFOs or links in place through path(), call the function, then
// compare the folder's listing from names(), where a forgotten temporary file would show as an
// extra name. A failure comes back as a ReplaceError with step, errno and place, and
// describeReplaceError turns that into words. The last test covers clean-up by name and file type.
class AtomicReplaceTests : public ::testing::Test {
protected:
    // With an empty path the names built by path() would be relative and land in the working
    // directory, so no test body may run without the folder.
    void SetUp() override { ASSERT_FALSE(directory_.path().empty()); }

    fs::path path(std::string_view name) const { return directory_.path() / name; }

    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        // A folder that cannot be listed yields one odd name, so it does not pass for an empty
        // folder.
        std::vector<std::string> list =
            listDirectory(directory_.path()).value_or(std::vector<std::string>{"<unreadable>"});
        // Directory entries come in no particular order, and the tests compare whole vectors.
        std::sort(list.begin(), list.end());
        return list;
    }

    testing::TemporaryDirectory directory_;
};

TEST_F(AtomicReplaceTests, WritesTheWholeFileWithExactlyTheModeAskedFor) {
    // Under this mask a file created with 0600 or 0644 would end up as 0400, so the mode asked for
    // can only come from setting it explicitly. The mask belongs to the whole process, hence the
    // saved value.
    const mode_t previousMask = ::umask(0277);  // would take every right but the owner's read
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        // The old contents are longer so that leftovers of them would show if the file were
        // overwritten in place.
        testing::writeFile(path("feed.json"), "old contents, longer than the new");
        EXPECT_EQ(replaceFileAtomically(path("feed.json"), "new", ReplaceOptions{.mode = mode}),
                  std::nullopt);
        EXPECT_EQ(testing::readFile(path("feed.json")), "new");
        struct stat status {};
        ASSERT_EQ(::stat(path("feed.json").c_str(), &status), 0);
        // st_mode also carries the file type; 07777 leaves the permission bits with setuid, setgid
        // and sticky.
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(names(), std::vector<std::string>{"feed.json"});  // no temporary file left
    }
    ::umask(previousMask);
}

TEST_F(AtomicReplaceTests, NamesTheStepThatFailedAndLeavesNothingBehind) {
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    struct Row {
        const char* name;
        fs::path target;
        bool refuseSpecialTarget;
        Step step;
        int error;
        fs::path where;
    };
    // The folder appears twice because the option decides where it fails: without the refusal the
    // work goes as far as the rename and ends with EISDIR, with it nothing is attempted. A refusal
    // has error 0, as no system call failed.
    const Row rows[] = {
        {"no folder", path("missing") / "file", false, Step::createTemporary, ENOENT,
         path("missing")},
        {"folder in the way", path("folder"), false, Step::rename, EISDIR, {}},
        {"FIFO refused", path("fifo"), true, Step::refusedTarget, 0, path("fifo")},
        {"folder refused", path("folder"), true, Step::refusedTarget, 0, path("folder")},
    };
    const std::vector<std::string> before = names();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto failure = replaceFileAtomically(
            row.target, "x", ReplaceOptions{.refuseSpecialTarget = row.refuseSpecialTarget});
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->step, row.step);
        EXPECT_EQ(failure->error, row.error);
        // The rename row leaves `where` empty, which skips this check: the place is then a
        // temporary file whose name cannot be known beforehand.
        if (!row.where.empty()) {
            EXPECT_EQ(failure->where, row.where);
        }
        // The folder and the FIFO must still be there and no temporary file added, after each
        // failing row.
        EXPECT_EQ(names(), before);
    }
}

// The one wording of a failed replacement, with and without the place it failed on.
TEST(AtomicReplaceWordsTests, NamesEachStepWithOrWithoutWhere) {
    const fs::path temporary = "/x/.feed.json.abc123";
    struct Row {
        ReplaceError failure;
        std::string alone;
        std::string namingWhere;
    };
    // The tail of each sentence is the system's text for the errno, so EACCES reads "Permission
    // denied". A refused target has no errno to explain; its message already names the file and is
    // used unchanged in both forms.
    const Row rows[] = {
        {{Step::createTemporary, EACCES, "/x", ""},
         "cannot create a temporary file: Permission denied",
         "cannot create a temporary file in /x: Permission denied"},
        {{Step::setMode, EPERM, temporary, ""},
         "cannot set the file's mode: Operation not permitted",
         "cannot set the mode of /x/.feed.json.abc123: Operation not permitted"},
        {{Step::write, ENOSPC, temporary, ""},
         "cannot write the file: No space left on device",
         "cannot write /x/.feed.json.abc123: No space left on device"},
        {{Step::rename, EISDIR, temporary, ""}, "cannot replace the file: Is a directory",
         "cannot rename /x/.feed.json.abc123: Is a directory"},
        {{Step::refusedTarget, 0, {}, "/x/feed.json is a FIFO, not a regular file"},
         "/x/feed.json is a FIFO, not a regular file",
         "/x/feed.json is a FIFO, not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alone);
        EXPECT_EQ(describeReplaceError(row.failure, false), row.alone);
        EXPECT_EQ(describeReplaceError(row.failure, true), row.namingWhere);
    }
}

TEST_F(AtomicReplaceTests, SaysWhyASpecialFileMustNotBeReplaced) {
    testing::writeFile(path("file"), "x");
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", path("link"));
    struct Row {
        fs::path path;
        std::optional<std::string> reason;
    };
    // A missing target is no obstacle, as there is nothing to lose. The link points to the same
    // /dev/null that is refused in the last row, so the answer must come from the entry itself and
    // not from what it leads to.
    const Row rows[] = {
        {path("missing"), std::nullopt},
        {path("file"), std::nullopt},
        {path("link"), std::nullopt},  // the rename replaces the link, not /dev/null
        {path("folder"), path("folder").string() + " is a directory, not a regular file"},
        {path("fifo"), path("fifo").string() + " is a FIFO, not a regular file"},
        {"/dev/null", "/dev/null is a character device, not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(whyNotReplaceable(row.path), row.reason);
    }
}

TEST_F(AtomicReplaceTests, RemovesOnlyTheLeftoverTemporaryFilesOfItsTarget) {
    struct Row {
        const char* name;
        enum { file, folder, link } kind;
        bool removed;
    };
    // A leftover is the target's name with a dot before it and a dot and six letters or digits
    // after it. "dir123" and "lnk123" fit that pattern, so only their file type keeps them.
    const Row rows[] = {
        {".feed.json.a1B2c3", Row::file, true},
        {".feed.json.ZZZZZZ", Row::file, true},
        {".feed.json.a1B2c", Row::file, false},    // five characters
        {".feed.json.a1B2c3d", Row::file, false},  // seven
        {".feed.json.a1-2c3", Row::file, false},
        {".other.json.a1B2c3", Row::file, false},  // another target's
        {"feed.json.a1B2c3", Row::file, false},
        {".feed.json.dir123", Row::folder, false},
        {".feed.json.lnk123", Row::link, false},  // a link, even to a regular file
        {"feed.json", Row::file, false},
    };
    for (const Row& row : rows) {
        if (row.kind == Row::folder) {
            fs::create_directory(path(row.name));
        } else if (row.kind == Row::link) {
            // The link dangles until the last row creates feed.json; by the time of the clean-up
            // it leads to a regular file.
            fs::create_symlink(path("feed.json"), path(row.name));
        } else {
            testing::writeFile(path(row.name), "{");
        }
    }
    EXPECT_EQ(removeLeftoverTemporaryFiles(path("feed.json")), 2u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // symlink_status looks at the link itself, so the result for the link row does not depend
        // on feed.json still being there.
        EXPECT_EQ(fs::exists(fs::symlink_status(path(row.name))), !row.removed);
    }
    // A folder that does not exist simply has no leftovers: the count is 0 and nothing is thrown.
    EXPECT_EQ(removeLeftoverTemporaryFiles(path("missing") / "feed.json"), 0u);
}

}  // namespace
}  // namespace orrelin::platform
