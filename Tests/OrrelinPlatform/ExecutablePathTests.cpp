// The executable's own path, asked of the system this test runs on: it names this very test
// program, whole and resolved, so that the helper beside it can be found.
#include "OrrelinPlatform/ExecutablePath.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

TEST(ExecutablePath, NamesThisProgramResolved) {
    const auto path = executablePath();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->is_absolute()) << *path;
    EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
    // The build names each test program after its file.
    EXPECT_EQ(path->filename(), "ExecutablePathTests");
    std::error_code error;
    EXPECT_EQ(fs::canonical(*path, error), *path) << "no link or dot left in " << *path;
    EXPECT_FALSE(error) << error.message();
}

TEST(ExecutablePath, AnswersTheSameOnEveryCall) {
    EXPECT_EQ(executablePath(), executablePath());
}

}  // namespace
}  // namespace orrelin::platform
