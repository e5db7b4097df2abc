// The helper's command as the text view offers it: the helper beside the monitor's executable,
// quoted for the shell whenever its folder's name holds a character the shell would act on, and
// the bare name when there is no helper beside it.
#include "OrrelinMonitor/HelperCommand.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;

// `pattern` with every "@" replaced by `base`.
std::string expand(std::string_view pattern, const std::string& base) {
    std::string result;
    for (const char character : pattern) {
        result += character == '@' ? base : std::string(1, character);
    }
    return result;
}

TEST(HelperCommand, NamesTheHelperBesideTheExecutableAsTheShellReadsIt) {
    struct Row {
        const char* name;
        const char* folder;    // holds the monitor and its helper
        const char* expected;  // "@" stands for the test's own folder
    };
    const Row rows[] = {
        {"plain", "bin", "@/bin/OrrelinSensors &"},
        {"dots and dashes", "orrelin-0.1.0_build", "@/orrelin-0.1.0_build/OrrelinSensors &"},
        {"blank", "my tools", "'@/my tools/OrrelinSensors' &"},
        {"tab", "a\tb", "'@/a\tb/OrrelinSensors' &"},
        {"single quote", "it's", "'@/it'\\''s/OrrelinSensors' &"},
        {"double quote", "say \"hi\"", "'@/say \"hi\"/OrrelinSensors' &"},
        {"backslash", "back\\slash", "'@/back\\slash/OrrelinSensors' &"},
        {"dollar", "$HOME", "'@/$HOME/OrrelinSensors' &"},
        {"backquote", "`id`", "'@/`id`/OrrelinSensors' &"},
        {"two quotes", "'x'", "'@/'\\''x'\\''/OrrelinSensors' &"},
    };
    const TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    const std::string base = directory.path().string();
    if (base.find_first_of(" \t'\"\\$`") != std::string::npos) {
        GTEST_SKIP() << "the temporary folder's own name needs quoting: " << base;
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = directory.path() / row.folder;
        writeFile(folder / "OrrelinSensors", "helper");
        EXPECT_EQ(helperCommand(folder / "orrelin"), expand(row.expected, base));
    }
}

TEST(HelperCommand, FallsBackToTheBareNameWithoutARegularHelperBesideTheExecutable) {
    const TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    struct Row {
        const char* name;
        const char* folder;
        void (*prepare)(const fs::path& folder);
    };
    const Row rows[] = {
        {"no helper", "empty", [](const fs::path& folder) { fs::create_directories(folder); }},
        {"a folder of that name", "folder",
         [](const fs::path& folder) { fs::create_directories(folder / "OrrelinSensors"); }},
        {"a helper of another name", "other",
         [](const fs::path& folder) { writeFile(folder / "orrelin-sensors", "helper"); }},
        {"no such folder", "missing", [](const fs::path&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = directory.path() / row.folder;
        row.prepare(folder);
        EXPECT_EQ(helperCommand(folder / "orrelin"), "OrrelinSensors &");
    }
    EXPECT_EQ(helperCommand(std::nullopt), "OrrelinSensors &") << "the system did not say";
}

}  // namespace
}  // namespace orrelin::monitor
