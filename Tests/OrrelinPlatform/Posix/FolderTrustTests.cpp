// The folder rules, as tables over owners and permission bits, and the walk down a real path:
// links followed only where nobody else could have put them, folders that others can write
// refused.
#include "OrrelinPlatform/Posix/FolderTrust.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

// Checks the folder rules at two levels. The first tests feed hand-made stat records to
// whyUntrusted and othersCanChange, so that owners and modes can be tried without creating such
// folders. The later ones build real folders and links in a scratch directory and pass their paths
// to openTrustedFolder, which yields a descriptor or a reason as text, and to whyNotPrivateFolder,
// which yields a reason that is empty on acceptance. This rule is the looser counterpart to
// privateFolder in those tables.
constexpr FolderRule publishing{.rootMayOwn = true, .groupMayWrite = true,
                                .stickyMayBeShared = true};

// Only the owner and the mode are set and the rest stays zero, so a verdict can rest on nothing
// else. Since the record is made in memory, a folder of root or of another user needs no
// privileges.
struct stat folderOf(uid_t owner, mode_t mode) {
    struct stat status {};
    status.st_uid = owner;
    status.st_mode = S_IFDIR | mode;
    return status;
}

TEST(FolderTrustTests, JudgesOwnersAndPermissionBitsByTheRule) {
    const uid_t own = ::geteuid();
    // Needs no real account: the number only has to differ from the caller's.
    const uid_t other = own + 4242;
    struct Row {
        const char* name;
        struct stat status;
        const char* asPrivate;     // why privateFolder refuses it, "" when it does not
        const char* asPublishing;  // the same for the publishing rule
    };
    // The modes differ by one step each. 0775 adds the group's write bit, which privateFolder
    // refuses and publishing allows through groupMayWrite. 0777 adds everyone's, which both
    // refuse. 01777 adds the sticky bit, and stickyMayBeShared lets publishing accept it again.
    const Row rows[] = {
        {"own, private", folderOf(own, 0700), "", ""},
        {"own, readable by all", folderOf(own, 0755), "", ""},
        {"own, group may write", folderOf(own, 0775), "others can write to it", ""},
        {"own, all may write", folderOf(own, 0777), "others can write to it",
         "others can write to it"},
        {"own, all may write, sticky", folderOf(own, 01777), "others can write to it", ""},
        {"another user's", folderOf(other, 0700), "it belongs to another user",
         "it belongs to another user"},
        {"not a folder", [] {
             struct stat file {};
             file.st_uid = ::geteuid();
             // Owned by the caller and closed to others, so the file type is the one thing left to
             // object to.
             file.st_mode = S_IFREG | 0600;
             return file;
         }(),
         "it is not a folder", "it is not a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(whyUntrusted(row.status, privateFolder), row.asPrivate);
        EXPECT_EQ(whyUntrusted(row.status, publishing), row.asPublishing);
    }
    // Root's folder: for a private folder only when root is the one asking.
    EXPECT_EQ(whyUntrusted(folderOf(0, 0755), publishing), "");
    EXPECT_EQ(whyUntrusted(folderOf(0, 0755), privateFolder),
              own == 0 ? "" : "it belongs to another user");
}

TEST(FolderTrustTests, KnowsWhoElseCanChangeAnEntry) {
    const uid_t own = ::geteuid();
    const uid_t other = own + 4242;
    struct Row {
        const char* name;
        struct stat folder;
        uid_t entryOwner;
        bool othersCan;
    };
    // Where nobody else can write the folder, the entry's owner does not matter: the first two
    // rows name another user and still expect false. Where others can write, even the caller's own
    // entry can be replaced. The sticky bit changes that, since it lets only the owner of the
    // entry, the owner of the folder or root rename or remove it, so there the entry's owner
    // decides.
    const Row rows[] = {
        {"own folder", folderOf(own, 0755), other, false},
        {"root's folder", folderOf(0, 0755), other, false},
        {"another user's folder", folderOf(other, 0755), own, true},
        {"writable by the group", folderOf(own, 0775), own, true},
        {"writable by all", folderOf(0, 0777), own, true},
        {"sticky, own entry", folderOf(0, 01777), own, false},
        {"sticky, another user's entry", folderOf(0, 01777), other, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        struct stat entry {};
        entry.st_uid = row.entryOwner;
        EXPECT_EQ(othersCanChange(row.folder, entry), row.othersCan);
    }
}

TEST(FolderTrustTests, OpensAFolderThroughLinksNobodyElseCouldHavePut) {
    testing::TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path real = scratch.path() / "real";
    fs::create_directories(real / "textfiles");
    fs::create_directory_symlink("real/textfiles", scratch.path() / "link");
    // The last path leaves "real" again through "..", meets the link, whose relative target is
    // resolved from the scratch folder, and ends in ".". All three must arrive at real/textfiles.
    for (const fs::path& path : {real / "textfiles", scratch.path() / "link",
                                 scratch.path() / "real" / ".." / "link" / "."}) {
        SCOPED_TRACE(path.string());
        OpenedFolder opened = openTrustedFolder(path, publishing);
        // The streamed text is evaluated only when the assertion fails, so std::get does not throw
        // on a result that holds a descriptor.
        ASSERT_TRUE(std::holds_alternative<FileDescriptor>(opened))
            << std::get<std::string>(opened);
        // The paths are spelled differently, so the folder is recognised by its inode number: the
        // one behind the descriptor must match the one found by the direct path.
        struct stat reached {};
        struct stat expected {};
        ASSERT_EQ(::fstat(std::get<FileDescriptor>(opened).get(), &reached), 0);
        ASSERT_EQ(::stat((real / "textfiles").c_str(), &expected), 0);
        EXPECT_EQ(reached.st_ino, expected.st_ino);
    }
}

TEST(FolderTrustTests, RefusesAFolderOthersCanWriteAndALinkOthersCouldHavePut) {
    testing::TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path shared = scratch.path() / "shared";
    fs::create_directories(shared / "inside");
    // Set in a separate step because the umask would take write bits away from a mode given at
    // creation.
    fs::permissions(shared, static_cast<fs::perms>(0777));
    EXPECT_EQ(std::get<std::string>(openTrustedFolder(shared, publishing)),
              shared.string() + " cannot be written safely: others can write to it");
    // A link in that folder could have been put there by anyone.
    fs::create_directory_symlink(scratch.path(), shared / "link");
    // The second "link" in the expected message is the entry's own name.
    EXPECT_EQ(std::get<std::string>(openTrustedFolder(shared / "link", publishing)),
              (shared / "link").string() +
                  " cannot be written safely: the symbolic link link lies in a folder that "
                  "another user can change");
    // A folder in it is opened (without following anything), and judged itself.
    EXPECT_TRUE(std::holds_alternative<FileDescriptor>(openTrustedFolder(shared / "inside",
                                                                          publishing)));
    // Only the presence of a reason is checked here, not its wording.
    EXPECT_TRUE(std::holds_alternative<std::string>(
        openTrustedFolder(scratch.path() / "missing", publishing)));
}

// The private-folder rule on a real path: the folder itself is judged, never what a link leads
// to, and write bits for others count as much as the owner.
TEST(FolderTrustTests, JudgesAPathAsAPrivateFolderWithoutFollowingALink) {
    testing::TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path root = scratch.path();
    struct Row {
        const char* name;
        fs::path path;
        const char* why;
    };
    fs::create_directory(root / "private");
    fs::permissions(root / "private", static_cast<fs::perms>(0700));
    fs::create_directory(root / "group-writable");
    // 0770 opens the folder to the group alone and 0707 below to everyone but the group, so each
    // write bit has to be caught without help from the other.
    fs::permissions(root / "group-writable", static_cast<fs::perms>(0770));
    fs::create_directory(root / "all-writable");
    fs::permissions(root / "all-writable", static_cast<fs::perms>(0707));
    // Its target passes the rule by itself, so a check that followed the link would wrongly answer
    // "".
    fs::create_directory_symlink(root / "private", root / "link");
    { std::ofstream(root / "file") << "x"; }
    const Row rows[] = {
        {"own private folder", root / "private", ""},
        {"group may write", root / "group-writable", "others can write to it"},
        {"all may write", root / "all-writable", "others can write to it"},
        {"link to a private folder", root / "link", "it is a symbolic link"},
        {"a file", root / "file", "it is not a folder"},
        {"missing", root / "missing", "it cannot be examined"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(whyNotPrivateFolder(row.path), row.why);
    }
}

}  // namespace
}  // namespace orrelin::platform
