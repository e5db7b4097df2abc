/*
 * Checks which folder appGroupContainer() names for given base-directory variables and group
 * names. One table varies the three variables with the group fixed; the other fixes the runtime
 * directory and varies the group. Both go through BaseDirectories, which changes the real
 * environment of the process, so an instance must stay alive across the call it is meant for.
 */
#include "OrrelinCore/Platform/AppGroupContainer.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

// Sets the three base-directory variables for one test (absent = unset) and restores them.
class BaseDirectories {
public:
    BaseDirectories(const char* runtime, const char* cache, const char* home) {
        const char* values[] = {runtime, cache, home};
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            const char* old = std::getenv(kNames[i]);
            // Copied into a string because the pointer from getenv() may no longer hold the old
            // value once the variable is set.
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
            set(kNames[i], values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
        }
    }
    ~BaseDirectories() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            set(kNames[i], saved_[i]);
        }
    }

private:
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    // The order ties three arrays together: the constructor's values and saved_ use the same
    // indices.
    static constexpr const char* kNames[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    std::optional<std::string> saved_[3];
};

TEST(AppGroupContainerTests, ContainerFollowsTheBaseDirectoryFallbacks) {
    constexpr const char* unset = nullptr;
    struct Row {
        const char* runtime;
        const char* cache;
        const char* home;
        std::optional<fs::path> container;
    };
    // An absolute runtime directory wins, then an absolute cache directory, then an absolute HOME
    // with .cache added; a trailing slash makes no difference. The path ~/run counts as relative,
    // as only a shell expands the tilde.
    const Row rows[] = {
        {"/run/user/1000", "/home/ada/.xcache", "/home/ada", "/run/user/1000/group.kelbo.orrelin"},
        {"/run/user/1000/", unset, unset, "/run/user/1000/group.kelbo.orrelin"},
        {unset, "/home/ada/.xcache", "/home/ada", "/home/ada/.xcache/group.kelbo.orrelin"},
        {unset, unset, "/home/ada", "/home/ada/.cache/group.kelbo.orrelin"},
        {"", "", "/home/ada", "/home/ada/.cache/group.kelbo.orrelin"},  // empty counts as unset
        {"run/user", "cache", "/home/ada", "/home/ada/.cache/group.kelbo.orrelin"},  // relative
        {"~/run", unset, "/", "/.cache/group.kelbo.orrelin"},
        {unset, unset, "home/ada", std::nullopt},
        {unset, unset, "", std::nullopt},
        {unset, unset, unset, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << (row.runtime ? row.runtime : "-") << " | " << (row.cache ? row.cache : "-")
                     << " | " << (row.home ? row.home : "-"));
        const BaseDirectories environment(row.runtime, row.cache, row.home);
        EXPECT_EQ(appGroupContainer("group.kelbo.orrelin"), row.container);
    }
}

TEST(AppGroupContainerTests, GroupMustBeOnePlainPathComponent) {
    const BaseDirectories environment("/run/user/1000", nullptr, nullptr);
    struct Row {
        std::string group;
        bool hasContainer;
    };
    // Only the exact names . and .. are special, so three dots pass. The last row needs its
    // explicit length of 5: without it the string would end at the zero byte and become the valid
    // name grp.
    const Row rows[] = {
        {"TEAM1.group.kelbo.orrelin", true},
        {"...", true},
        {".hidden", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../escape", false},
        {"a/b", false},
        {"/abs", false},
        {"group/", false},
        {std::string("grp\0x", 5), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.group);
        const auto container = appGroupContainer(row.group);
        ASSERT_EQ(container.has_value(), row.hasContainer);
        if (container) {
            // Together these two checks show that the group adds exactly one component.
            EXPECT_EQ(container->parent_path(), fs::path("/run/user/1000"));
            EXPECT_EQ(container->filename(), fs::path(row.group));
        }
    }
}

}  // namespace
}  // namespace orrelin::platform
