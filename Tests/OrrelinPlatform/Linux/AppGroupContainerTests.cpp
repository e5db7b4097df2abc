/*
 * Checks the path that appGroupContainer builds for a group name from two sides: which base
 * directory it picks for a fixed group, and which group names it accepts under a fixed base. Each
 * test sets up its variables through a BaseDirectories object, calls the function while that
 * object is in scope, and compares the returned path or its absence.
 */
#include "OrrelinPlatform/AppGroupContainer.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>
#include "Support/FakeEnvironment.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

// The three base-directory variables for one test (absent = unset), seen only by this test.
class BaseDirectories : public testing::FakeEnvironment {
public:
    BaseDirectories(const char* runtime, const char* cache, const char* home)
        : FakeEnvironment({{"XDG_RUNTIME_DIR", optional(runtime)},
                           {"XDG_CACHE_HOME", optional(cache)},
                           {"HOME", optional(home)}}) {}

private:
    // Keeps null apart from "": null gives nullopt, so the variable is absent, while "" gives an
    // engaged empty string, which the "empty counts as unset" row depends on.
    static std::optional<std::string> optional(const char* value) {
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
};

TEST(AppGroupContainerTests, ContainerFollowsTheBaseDirectoryFallbacks) {
    constexpr const char* unset = nullptr;
    struct Row {
        const char* runtime;
        const char* cache;
        const char* home;
        std::optional<fs::path> container;
    };
    // An absolute runtime directory wins over the cache, and the cache over home, which adds
    // .cache. A relative value is passed over like an unset one: "run/user", "cache" and "/" end
    // at /.cache.
    const Row rows[] = {
        {"/run/user/1000", "/home/ada/.xcache", "/home/ada", "/run/user/1000/group.kelbo.orrelin"},
        {"/run/user/1000/", unset, unset, "/run/user/1000/group.kelbo.orrelin"},
        {unset, "/home/ada/.xcache", "/home/ada", "/home/ada/.xcache/group.kelbo.orrelin"},
        // The home folder must exist to hold a cache folder ("/" always does).
        {unset, unset, "/", "/.cache/group.kelbo.orrelin"},
        {unset, unset, "/home/nobody-here", std::nullopt},  // never made
        {"", "", "/", "/.cache/group.kelbo.orrelin"},  // empty counts as unset
        {"run/user", "cache", "/", "/.cache/group.kelbo.orrelin"},  // relative
        {"~/run", unset, "/", "/.cache/group.kelbo.orrelin"},
        {unset, unset, "home/ada", std::nullopt},
        {unset, unset, "", std::nullopt},
        {unset, unset, unset, std::nullopt},
    };
    for (const Row& row : rows) {
        // Unset prints as "-", so a failing row can be told from one whose variable is set but
        // empty.
        SCOPED_TRACE(::testing::Message()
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
    // The last row needs its explicit length of 5 (g, r, p, NUL, x): a plain literal would end at
    // the NUL and test just "grp".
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
            // Parent and filename together show that the group adds exactly one component.
            EXPECT_EQ(container->parent_path(), fs::path("/run/user/1000"));
            EXPECT_EQ(container->filename(), fs::path(row.group));
        }
    }
}

}  // namespace
}  // namespace orrelin::platform
