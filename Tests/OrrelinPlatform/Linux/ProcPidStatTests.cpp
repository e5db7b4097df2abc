// /proc/<pid>/stat and statm: the parsers on names of arbitrary bytes and on lines cut short.
#include "OrrelinPlatform/Linux/ProcPidStat.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace orrelin::platform::detail {
namespace {

// A stat line of a kernel of today (52 fields) for `name`, with fields 14, 15, 20 and 22 set.
std::string statLine(std::string_view name) {
    // The name goes in raw, with no escaping, so spaces and parentheses in it shift every later
    // word. Counting fields from the start of the line would then give wrong values.
    return "4242 (" + std::string(name) +
           ") S 17 4242 4242 0 -1 4194560 1234 0 5 0 731 265 0 0 20 0 3 0 98765 "
           "10428416 911 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 2 0 0 0 0 0 0 0 0 "
           "0 0 0 0 0\n";
}

// The row "a) R 1 (b" shows why the last parenthesis counts: the line begins "4242 (a) R 1 (b) S
// 17". Stopping at the first one would give the name "a", state R and parent 1, all of them chosen
// by whoever named the process.
TEST(ProcPidStatTests, TakesTheNameFromTheFirstParenthesisToTheLast) {
    struct Row {
        const char* name;
        std::string comm;
    };
    const Row rows[] = {
        {"a plain name", "bash"},
        {"spaces", "Web Content"},
        {"parentheses and fields inside", "a) R 1 (b"},
        {"a closing parenthesis last", "x)"},
        {"a newline", "two\nlines"},
        {"nothing", ""},
        {"bytes that are not text", std::string("\xff\x01\x7f", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = statLine(row.comm);
        const std::optional<PidStat> stat = parsePidStat(line);
        // The checks below dereference the result, so a failed parse has to end the test here.
        ASSERT_TRUE(stat);
        EXPECT_EQ(stat->pid, 4242);
        EXPECT_EQ(stat->name, row.comm);
        EXPECT_EQ(stat->state, 'S');
        EXPECT_EQ(stat->parentPid, 17);
        EXPECT_EQ(stat->userTicks, 731u);
        EXPECT_EQ(stat->systemTicks, 265u);
        EXPECT_EQ(stat->threads, 3u);
        EXPECT_EQ(stat->startTicks, 98765u);
    }
}

TEST(ProcPidStatTests, RefusesLinesItCannotTrust) {
    const std::string whole = statLine("cc1plus");
    struct Row {
        const char* name;
        std::string text;
    };
    // The rows that splice in part of `whole` keep the rest of a good line, so only the named
    // damage can cause the refusal. This relies on "cc1plus" holding no parenthesis: find(')') is
    // then the end of the name. The two-letter state skips ") S" and yields "4242 (cc1plus) SS
    // 17".
    const Row rows[] = {
        {"nothing", ""},
        {"no name", "4242 S 17 4242"},
        {"no closing parenthesis", "4242 (cc1plus S 17 4242 4242 0 -1"},
        {"cut before the start time", whole.substr(0, whole.find(" 98765"))},
        {"cut after the name", "4242 (cc1plus)"},
        {"a pid that is no number", "42x (cc1plus)" + whole.substr(whole.find(')') + 1)},
        {"a second word before the name", "4242 7 (cc1plus)" + whole.substr(whole.find(')') + 1)},
        {"a state of two letters", "4242 (cc1plus) SS" + whole.substr(whole.find(") S") + 3)},
        {"a negative time",
         "4242 (cc1plus) S 17 4242 4242 0 -1 4194560 1234 0 5 0 -731 265 0 0 "
         "20 0 3 0 98765\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(parsePidStat(row.text));
    }
}

TEST(ProcPidStatTests, ReadsTheResidentPagesOfStatm) {
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<std::uint64_t> pages;
    };
    // The second field is the result, and what follows it may be missing. A kernel thread's 0 is a
    // real answer, kept apart from the nullopt of an unreadable line.
    const Row rows[] = {
        {"a line", "2546 911 610 223 0 377 0\n", 911}, {"two fields", "2546 911", 911},
        {"a kernel thread", "0 0 0 0 0 0 0\n", 0},     {"one field", "2546\n", std::nullopt},
        {"garbage", "2546 lots 610\n", std::nullopt},  {"nothing", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parsePidStatmResidentPages(row.text), row.pages);
    }
}

}  // namespace
}  // namespace orrelin::platform::detail
