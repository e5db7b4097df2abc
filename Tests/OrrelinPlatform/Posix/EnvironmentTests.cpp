// The injectable environment: a made-up source stands in for the process environment while a
// scope lives, scopes nest, and the process environment comes back.
#include "OrrelinPlatform/Posix/Environment.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orrelin::platform {
namespace {

EnvironmentSource from(std::map<std::string, std::string, std::less<>> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

TEST(EnvironmentTests, AScopedSourceStandsInForTheProcessEnvironment) {
    // PATH is set in every process that runs the tests, and stays so.
    const std::optional<std::string> path = environmentValue("PATH");
    ASSERT_TRUE(path.has_value());
    {
        ScopedEnvironment outer(from({{"HOME", "/home/ada"}, {"EMPTY", ""}}));
        struct Row {
            const char* name;
            std::optional<std::string> value;
        };
        const Row rows[] = {
            {"HOME", "/home/ada"}, {"EMPTY", ""}, {"PATH", std::nullopt}, {"", std::nullopt}};
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(environmentValue(row.name), row.value);
        }
        {
            ScopedEnvironment inner(from({{"PATH", "/made/up"}}));
            EXPECT_EQ(environmentValue("PATH"), "/made/up");
            EXPECT_EQ(environmentValue("HOME"), std::nullopt);
        }
        EXPECT_EQ(environmentValue("HOME"), "/home/ada");
    }
    EXPECT_EQ(environmentValue("PATH"), path);
}

}  // namespace
}  // namespace orrelin::platform
