// The program's own path on the simulated Mac: dyld hands out the path the executable was
// started by, which may pass through a symbolic link and hold "." or "..", and says how large a
// buffer a long one needs; what the platform layer reports is the canonical path of the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "OrrelinPlatform/ExecutablePath.hpp"
#include "SimulatedMacTest.hpp"

namespace orrelin::darwin_simulation {
namespace {

namespace fs = std::filesystem;

class DarwinExecutablePathTests : public SimulatedMacTest {
protected:
    void SetUp() override {
        SimulatedMacTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "orrelin-dyld-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = fs::canonical(pattern);
        fs::create_directories(root_ / "real");
        std::ofstream(root_ / "real" / "orrelin") << "#!/bin/sh\n";
        fs::create_directory_symlink(root_ / "real", root_ / "link");
    }
    void TearDown() override {
        fs::remove_all(root_);
        SimulatedMacTest::TearDown();
    }

    fs::path root_;
};

TEST_F(DarwinExecutablePathTests, IsTheCanonicalPathOfWhatDyldNames) {
    // A folder deep enough for a path of more than 1,024 bytes, the first buffer's size.
    fs::path deep = root_;
    for (int level = 0; level < 6; ++level) {
        deep /= std::string(200, static_cast<char>('a' + level));
    }
    fs::create_directories(deep);
    std::ofstream(deep / "orrelin") << "#!/bin/sh\n";
    ASSERT_GT((deep / "orrelin").string().size(), 1024u);

    struct Row {
        const char* label;
        fs::path started;                    // what dyld names
        std::optional<fs::path> expected;    // what the layer reports
        int calls;                           // _NSGetExecutablePath calls
    };
    const Row rows[] = {
        {"a plain path", root_ / "real" / "orrelin", root_ / "real" / "orrelin", 1},
        {"through a symbolic link", root_ / "link" / "orrelin", root_ / "real" / "orrelin", 1},
        {"with . and ..", root_ / "real" / ".." / "link" / "." / "orrelin",
         root_ / "real" / "orrelin", 1},
        {"longer than the first buffer: asked again with the size dyld tells",
         deep / ".." / deep.filename() / "orrelin", deep / "orrelin", 2},
        {"a file that is gone", root_ / "real" / "gone", std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().dyld.executablePath = row.started.string();
        EXPECT_EQ(platform::executablePath(), row.expected);
        EXPECT_EQ(calls("_NSGetExecutablePath"), row.calls);
    }
}

}  // namespace
}  // namespace orrelin::darwin_simulation
