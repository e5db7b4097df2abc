// The helper's command-line decision: which argument wins, and what is ignored.
#include "OrrelinSensors/SensorsHelperMain.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orrelin::SensorsHelperMain {
namespace {

TEST(SensorsHelperMainTests, DecidesFromTheArguments) {
    const Command run{CommandKind::run};
    const Command quit{CommandKind::quit};
    const Command enable{CommandKind::changeLoginItem, true};
    const Command disable{CommandKind::changeLoginItem, false};
    const Command help{CommandKind::showHelp};
    const Command version{CommandKind::showVersion};
    struct Row {
        std::vector<std::string> arguments;  // after the executable's path
        Command expected;
    };
    const Row rows[] = {
        {{}, run},
        {{"-v"}, run},
        {{"--login-item=on"}, enable},
        {{"--login-item=off"}, disable},
        {{"--login-item="}, disable},
        {{"--login-item=yes"}, disable},
        {{"--login-item=ON"}, disable},                     // the suffix is case-sensitive
        {{"--login-item=on "}, disable},                    // nothing is trimmed
        {{"--login-item=x=on"}, enable},                    // only the ending counts
        {{"--login-item=on", "--login-item=off"}, enable},  // the first one wins
        {{"--login-item=off", "--login-item=on"}, disable},
        {{"--login-item=on", "--quit"}, enable},  // a login-item change never quits
        {{"--quit", "--login-item=off"}, disable},
        {{"--login-item"}, run},  // no "=": not a login-item argument
        {{"--login-item", "--quit"}, quit},
        {{"--LOGIN-ITEM=on"}, run},
        {{"x--login-item=on"}, run},
        {{"--quit"}, quit},
        {{"-v", "--quit", "-v"}, quit},
        {{"--quit=now"}, run},
        {{"--Quit"}, run},
        // A request for text wins over everything, so that nothing runs or changes.
        {{"--help"}, help},
        {{"--version"}, version},
        {{"--quit", "--help"}, help},
        {{"--login-item=on", "--version"}, version},
        {{"--version", "--help"}, help},
        {{"--help=yes"}, run},  // only the exact words
        {{"-h"}, run},
        {{"--Version"}, run},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments{"/opt/orrelin/OrrelinSensors"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        std::string trace;
        for (const auto& argument : row.arguments) {
            trace += "[" + argument + "] ";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(decideCommand(arguments), row.expected);
    }
}

TEST(SensorsHelperMainTests, LooksAtTheExecutablePathToo) {
    // The whole argument list is scanned, its first element included.
    const std::vector<std::string> quitting{"--quit"};
    EXPECT_EQ(decideCommand(quitting).kind, CommandKind::quit);
    const std::vector<std::string> enabling{"--login-item=on", "--quit"};
    EXPECT_EQ(decideCommand(enabling), (Command{CommandKind::changeLoginItem, true}));
    EXPECT_EQ(decideCommand({}).kind, CommandKind::run);
}

}  // namespace
}  // namespace orrelin::SensorsHelperMain
