// Linux only: the pressure sampler on this machine's /proc/pressure files, against the files
// read in the same second by a parser of the test's own.
#include "OrrelinCore/Samplers/PressureSampler.hpp"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "OrrelinPlatform/Linux/PressureStall.hpp"

namespace orrelin {
namespace {

std::string contents(const char* path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One line of the file by sscanf, independent of the library's parser.
std::optional<StallFigures> scanned(const std::string& text, const char* kind) {
    const std::size_t at = text.find(kind);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    StallFigures figures;
    std::uint64_t total = 0;
    if (std::sscanf(text.c_str() + at + 4, " avg10=%lf avg60=%lf avg300=%lf total=%" SCNu64,
                    &figures.tenSeconds, &figures.sixtySeconds, &figures.threeHundredSeconds,
                    &total) != 4) {
        return std::nullopt;
    }
    figures.totalSeconds = static_cast<double>(total) / 1e6;
    return figures;
}

TEST(PressureSamplerMachineTests, LiveEqualsTheKernelsFilesReadInTheSameSecond) {
    const char* paths[] = {"/proc/pressure/cpu", "/proc/pressure/memory", "/proc/pressure/io"};
    if (contents(paths[1]).empty()) {
        GTEST_SKIP() << "this kernel has no pressure stall information";
    }
    PressureSampler sampler(std::make_shared<platform::LinuxPressureStall>("/"), nullptr);
    // The totals move all the time: a sample counts when the files read the same before and
    // after it, so nothing moved in between.
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::string before[3];
        for (int i = 0; i < 3; ++i) {
            before[i] = contents(paths[i]);
        }
        const auto pressure = sampler.sample();
        bool still = true;
        for (int i = 0; i < 3; ++i) {
            still = still && contents(paths[i]) == before[i];
        }
        if (!still) {
            continue;
        }
        ASSERT_TRUE(pressure.has_value());
        const std::optional<ResourceStall>* resources[] = {&pressure->cpu, &pressure->memory,
                                                           &pressure->io};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(paths[i]);
            ASSERT_TRUE(resources[i]->has_value());
            EXPECT_EQ((*resources[i])->some, scanned(before[i], "some"));
            EXPECT_EQ((*resources[i])->full, scanned(before[i], "full"));
        }
        return;
    }
    GTEST_SKIP() << "the pressure files changed during every one of 50 samples";
}

}  // namespace
}  // namespace orrelin
