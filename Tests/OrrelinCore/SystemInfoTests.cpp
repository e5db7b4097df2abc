// The machine's description: the text rule for kernel values (cut at NUL, UTF-8 repair, trim),
// the record built from made-up sources, and the once-per-process record, including its first
// use from several threads at once.
#include "OrrelinCore/SystemInfo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinCore/internal/SystemInfoSources.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"
#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

// Kept first in the file so that, run as one program, its threads make the first use.
TEST(SystemInfoConcurrencyTests, ConcurrentFirstUseBuildsOneRecord) {
    constexpr int threadCount = 8;
    // Sized up front so that each thread writes only its own element: the vector never reallocates
    // while the threads run, and no lock is needed.
    std::vector<const SystemInfo*> seen(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        // The index is captured by value because the loop goes on changing it while earlier
        // threads are already running.
        threads.emplace_back([&seen, i] { seen[i] = &SystemInfo::current(); });
    }
    for (std::thread& thread : threads) {
        // Joining before the checks makes every write to the vector visible here; reading it
        // earlier would be a data race.
        thread.join();
    }
    for (const SystemInfo* info : seen) {
        // Compares addresses, so equal records built separately would still fail; the next line
        // compares the contents.
        EXPECT_EQ(info, seen.front());
        EXPECT_EQ(*info, *seen.front());
    }
    EXPECT_GE(seen.front()->coreCount, 1);
}

TEST(SystemInfoTests, CurrentIsOneRecordOfThisMachine) {
    const SystemInfo& first = SystemInfo::current();
    const SystemInfo& second = SystemInfo::current();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, second);
    // The same values as a fresh read of the machine's own sources.
    EXPECT_EQ(first, detail::readSystemInfo(*platform::machineKernelValues(),
                                            *platform::machineProcessInfo()));
    EXPECT_EQ(first.coreCount, ::sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_FALSE(first.osVersion.empty());
}

TEST(SystemInfoTests, KernelTextIsCutDecodedAndTrimmed) {
    struct Row {
        const char* name;
        std::string bytes;
        // An empty string here means a value that is present but blank, which differs from
        // std::nullopt.
        std::optional<std::string> expected;
    };
    using namespace std::string_literals;
    // The s suffix keeps the bytes after an embedded NUL, which a plain char pointer would lose.
    // Some literals are split because \x80b would be read as a single hex escape. The number of
    // replacements follows how far a sequence stays valid: E2 84 is a good start of a three-byte
    // character, so with y after it the two bytes give one replacement and y is kept. In ED A0 80
    // the second byte may not follow ED, so each of the three bytes is replaced separately.
    const Row rows[] = {
        {"sysctl string with its NUL", "Apple M2 Pro\0"s, "Apple M2 Pro"},
        {"spaces and tabs around", " \t Intel(R) Core(TM) i7  \t\0"s, "Intel(R) Core(TM) i7"},
        {"line breaks are not trimmed", "\nMac14,10\r\n\0"s, "\nMac14,10\r\n"},
        {"cut at the first zero byte", "MacBookPro18,3\0garbage\0\0"s, "MacBookPro18,3"},
        {"no zero byte: the whole value", "Mac14,10"s, "Mac14,10"},
        {"zero byte first", "\0Mac14,10"s, ""},
        {"only blanks: empty, not absent", "   \t \0"s, ""},
        {"valid multibyte text kept", "Core\xE2\x84\xA2 \xC3\xA9\xF0\x9F\x98\x80\0"s,
         "Core\xE2\x84\xA2 \xC3\xA9\xF0\x9F\x98\x80"},
        {"lone continuation byte",
         "a\x80"
         "b"s,
         "a\xEF\xBF\xBD"
         "b"},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF"s,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong encoding", "\xC0\xAF"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80"s, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"s,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"sequence cut short is one replacement", "x\xE2\x84y"s, "x\xEF\xBF\xBDy"},
        {"sequence cut at the end", "x\xF0\x9F\x98"s, "x\xEF\xBF\xBD"},
        {"replacement is not trimmed", " \xFF \0"s, "\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::FakeKernelValues kernel;
        kernel.values["hw.model"] = row.bytes;
        EXPECT_EQ(detail::sysctlString(kernel, "hw.model"), row.expected);
    }
}

// Answers the size query, then fails the read, as a value that vanished in between would.
class FailingReadKernelValues : public testing::FakeKernelValues {
public:
    int sysctlByName(const char* name, void* oldp, std::size_t* oldlenp) override {
        const int result = FakeKernelValues::sysctlByName(name, oldp, oldlenp);
        // The size query, made with a null buffer, keeps the base result; a call that passes a
        // buffer reports failure whatever the base did.
        return oldp == nullptr ? result : -1;
    }
};

TEST(SystemInfoTests, UnreadableKernelTextIsAbsent) {
    testing::FakeKernelValues kernel;
    // No bytes at all gives an absent value, whereas a value of blanks and a NUL gives an empty
    // string in the table above.
    kernel.values["hw.model"] = "";
    EXPECT_EQ(detail::sysctlString(kernel, "hw.model"), std::nullopt);  // size 0
    EXPECT_EQ(detail::sysctlString(kernel, "hw.unknown"), std::nullopt);
    EXPECT_EQ(detail::sysctlString(kernel, ""), std::nullopt);

    FailingReadKernelValues failing;
    // The same bytes are readable in the table above, so only the failed second call can make this
    // absent.
    failing.values["hw.model"] = "Mac14,10";
    EXPECT_EQ(detail::sysctlString(failing, "hw.model"), std::nullopt);
}

TEST(SystemInfoTests, ReadTakesEachFieldFromItsSource) {
    testing::FakeKernelValues kernel;
    // The length is given because the constructor would otherwise stop at the NUL: 2 spaces, 8
    // characters of text and the NUL make 11 bytes.
    kernel.values["machdep.cpu.brand_string"] = std::string("  Apple M1\0", 11);
    testing::FakeProcessInfo process;
    process.processors = 10;
    process.version = "Version 14.5 (Build 23F79)";
    const SystemInfo info = detail::readSystemInfo(kernel, process);
    // The second field is absent because the fake kernel was given no other value than the brand
    // string. The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(info, (SystemInfo{"Apple M1", std::nullopt, "Version 14.5 (Build 23F79)", 10}));
}

}  // namespace
}  // namespace orrelin
