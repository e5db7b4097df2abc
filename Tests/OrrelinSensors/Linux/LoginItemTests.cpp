// Login items as XDG autostart entries: where they live, how the executable is quoted, how the
// status is read, and how changes succeed and fail, on temporary directories.
#include "OrrelinSensors/Linux/Autostart.hpp"
#include "OrrelinSensors/LoginItem.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::sensors {
namespace {

namespace fs = std::filesystem;
using orrelin::testing::readFile;
using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

TEST(LoginItemTests, FindsTheAutostartDirectory) {
    struct Row {
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        std::optional<fs::path> expected;
    };
    const Row rows[] = {
        {"/c", "/h", "/c/autostart"},
        {std::nullopt, "/h", "/h/.config/autostart"},
        {"", "/h", "/h/.config/autostart"},
        {"relative", "/h", "/h/.config/autostart"},  // relative base directories are invalid
        {"/c", std::nullopt, "/c/autostart"},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "", std::nullopt},
        {"c", "h", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.configHome.value_or("(unset)") + " / " + row.home.value_or("(unset)"));
        EXPECT_EQ(autostartDirectory(row.configHome, row.home), row.expected);
    }
}

TEST(LoginItemTests, QuotesTheExecutableSoThatExactlyThatFileRuns) {
    struct Row {
        const char* path;
        const char* exec;  // the value as it stands in the file
    };
    const Row rows[] = {
        {"/opt/orrelin/OrrelinSensors", R"("/opt/orrelin/OrrelinSensors")"},
        {"/home/a b/OrrelinSensors", R"("/home/a b/OrrelinSensors")"},
        // Quote-level escapes, whose backslash is then escaped again as a string.
        {"/x/say \"hi\"/h", R"("/x/say \\"hi\\"/h")"},
        {"/x/$HOME/h", R"("/x/\\$HOME/h")"},
        {"/x/`id`/h", R"("/x/\\`id\\`/h")"},
        {"/x/a\\b/h", R"("/x/a\\\\b/h")"},
        // Field codes are expanded after unquoting: a literal percent is doubled.
        {"/x/100%/h", R"("/x/100%%/h")"},
        {"/x/%f %U/h", R"("/x/%%f %%U/h")"},
        // Other reserved characters only need the quotes.
        {"/x/it's;&|<>~*?#()/h", R"("/x/it's;&|<>~*?#()/h")"},
        // Control characters take the string escapes.
        {"/x/a\nb\tc\rd/h", R"("/x/a\nb\tc\rd/h")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(desktopEntryExec(row.path), row.exec);
    }
}

class LoginItemServiceTests : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    fs::path autostart = directory.path() / "config" / "autostart";
    fs::path entry = autostart / "kelbo.orrelin.sensors.desktop";
    LoginItemService service{"kelbo.orrelin.sensors", "/opt/My Helper.app/OrrelinSensors",
                             autostart};

    std::vector<fs::path> files() const {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& item : fs::directory_iterator(autostart, error)) {
            found.push_back(item.path().filename());
        }
        return found;
    }
};

TEST_F(LoginItemServiceTests, RegistersAndUnregistersTheEntry) {
    EXPECT_EQ(service.entryPath(), entry);
    EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);

    // The missing directories and the entry are the user's alone, whatever the umask.
    const mode_t umask = ::umask(0);
    const auto registered = service.registerItem();
    ::umask(umask);
    ASSERT_EQ(registered, std::nullopt);
    EXPECT_EQ(service.status(), LoginItemStatus::enabled);
    EXPECT_EQ(readFile(entry),
              "[Desktop Entry]\nType=Application\nName=OrrelinSensors\n"
              "Exec=\"/opt/My Helper.app/OrrelinSensors\"\nTerminal=false\n");
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(entry.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // Registering again replaces the entry; a hidden one becomes visible again.
    writeFile(entry, "[Desktop Entry]\nHidden=true\n");
    ASSERT_EQ(service.registerItem(), std::nullopt);
    EXPECT_EQ(service.status(), LoginItemStatus::enabled);
    EXPECT_EQ(files(), std::vector<fs::path>{entry.filename()});  // no temporary file left

    ASSERT_EQ(service.unregisterItem(), std::nullopt);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(service.unregisterItem(), std::nullopt);  // already gone
}

TEST_F(LoginItemServiceTests, ReadsTheStatusFromTheEntry) {
    struct Row {
        const char* contents;
        LoginItemStatus expected;
    };
    const Row rows[] = {
        {"[Desktop Entry]\nExec=x\n", LoginItemStatus::enabled},
        {"", LoginItemStatus::enabled},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\r\nHidden = true \r\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nHidden=false\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nHidden=True\n", LoginItemStatus::enabled},  // booleans are lower case
        {"[Desktop Entry]\n# Hidden=true\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nHiddenX=true\n", LoginItemStatus::enabled},
        {"[Desktop Action x]\nHidden=true\n[Desktop Entry]\nExec=x\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nExec=x\n[Other]\nHidden=true\n", LoginItemStatus::enabled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.contents);
        writeFile(entry, row.contents);
        EXPECT_EQ(service.status(), row.expected);
    }
}

TEST_F(LoginItemServiceTests, DescribesFailedChanges) {
    // The autostart directory cannot be created below a regular file.
    writeFile(directory.path() / "config", "not a directory");
    auto failure = service.registerItem();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->description, "Could not create the autostart directory " +
                                        autostart.string() + ": Not a directory");
    EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);

    // An entry that is a directory with contents cannot be removed or replaced.
    fs::remove(directory.path() / "config");
    writeFile(entry / "inside", "");
    failure = service.unregisterItem();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->description,
              "Could not remove the autostart entry " + entry.string() + ": Is a directory");
    failure = service.registerItem();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->description,
              "Could not write the autostart entry " + entry.string() + ": Is a directory");
    EXPECT_EQ(files(), std::vector<fs::path>{entry.filename()});  // no temporary file left
}

TEST(LoginItemTests, WithoutAnAutostartDirectoryNothingCanChange) {
    const LoginItemService service("kelbo.orrelin.sensors", "/opt/h/OrrelinSensors", std::nullopt);
    EXPECT_EQ(service.status(), LoginItemStatus::notFound);
    EXPECT_EQ(service.entryPath(), std::nullopt);
    for (const auto& failure : {service.registerItem(), service.unregisterItem()}) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->description.find("no autostart directory"), std::string::npos);
    }
}

}  // namespace
}  // namespace orrelin::sensors
