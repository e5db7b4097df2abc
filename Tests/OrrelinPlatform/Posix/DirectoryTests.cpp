// Listing a folder: every entry by name whatever its kind, never "." or "..", and absence for
// what cannot be listed.
#include "OrrelinPlatform/Posix/Directory.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

// Fills a scratch folder with a file, a hidden file, a folder, a dangling link, a FIFO and an
// empty folder, then runs listDirectory over a table of paths. An absent result and an empty list
// are different answers here: an empty folder gives the second, a missing path or a file the
// first.
TEST(DirectoryTests, ListsEveryEntryByNameAndNothingWhereNoFolderIs) {
    testing::TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    const fs::path root = directory.path() / "listed";
    testing::writeFile(root / "file", "x");
    testing::writeFile(root / ".hidden", "x");
    fs::create_directory(root / "folder");
    fs::create_symlink("missing", root / "dangling");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    fs::create_directory(root / "empty");
    // Placed beside the listed folder and not in it, so its name stays out of the expected list.
    fs::create_symlink(root, directory.path() / "link");

    struct Row {
        const char* name;
        fs::path path;
        std::optional<std::vector<std::string>> names;
    };
    const std::vector<std::string> all{".hidden", "dangling", "empty", "fifo", "file", "folder"};
    const Row rows[] = {
        {"folder", root, all},
        {"link to it", directory.path() / "link", all},
        {"empty folder", root / "empty", std::vector<std::string>{}},
        {"missing", root / "missing", std::nullopt},
        {"a file", root / "file", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto names = listDirectory(row.path);
        if (names) {
            // A file system promises no order, so both sides are compared sorted; '.' sorts before
            // the letters, which puts ".hidden" first.
            std::sort(names->begin(), names->end());
        }
        EXPECT_EQ(names, row.names);
    }
}

}  // namespace
}  // namespace orrelin::platform
