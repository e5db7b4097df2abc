// Linux only: the Linux translators on a fixture machine's /proc, and this machine's /proc/meminfo.
#include "OrrelinCore/Samplers/MemorySampler.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace orrelin {
namespace {

// Kept descriptors and buffers, and the installed memory read once: a steady-state sample of a
// fixture machine with swap allocates nothing.
TEST(MemorySamplerAllocationTests, ASteadyStateSampleAllocatesNothing) {
    const std::filesystem::path root =
        std::filesystem::path(ORRELIN_FIXTURES_DIR) / "machine-laptop";
    MemorySampler sampler(std::make_shared<platform::LinuxHostStatistics>(root),
                          std::make_shared<platform::LinuxProcessInfo>(root),
                          std::make_shared<platform::LinuxKernelValues>(root));
    ASSERT_TRUE(sampler.sample());
    const long long before = testing::allocationCount();
    const std::optional<MemoryUsage> memory = sampler.sample();
    const long long used = testing::allocationCount() - before;
    ASSERT_TRUE(memory);
    EXPECT_NE(memory->swapTotal, 0u);
    EXPECT_EQ(used, 0);
}

// used is app + wired + compressed, but never more than the total: a meminfo whose lines claim
// more than MemTotal (as a container's made-up meminfo can, with the host's zswap pool beside
// the container's limit) gives a used figure that stops at the total.
TEST(MemorySamplerMachineTests, UsedIsTheSumOfItsPartsUpToTheTotal) {
    struct Row {
        const char* what;
        const char* meminfo;
        std::uint64_t usedKilobytes;
    };
    const Row rows[] = {
        {"parts within the total",
         "MemTotal: 1000000 kB\nMemFree: 400000 kB\nBuffers: 50000 kB\nCached: 200000 kB\n"
         "Shmem: 20000 kB\nAnonPages: 250000 kB\nSReclaimable: 30000 kB\nZswap: 10000 kB\n",
         // MemTotal − MemFree − Buffers − (Cached + SReclaimable − Shmem)
         1000000 - 400000 - 50000 - (200000 + 30000 - 20000)},
        {"parts beyond the total",
         "MemTotal: 1000000 kB\nMemFree: 0 kB\nBuffers: 0 kB\nCached: 0 kB\nShmem: 0 kB\n"
         "AnonPages: 900000 kB\nSReclaimable: 0 kB\nZswap: 500000 kB\n",
         1000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testing::TemporaryDirectory root;
        testing::writeFile(root.path() / "proc/meminfo", row.meminfo);
        MemorySampler sampler(std::make_shared<platform::LinuxHostStatistics>(root.path(), 4096),
                              std::make_shared<platform::LinuxProcessInfo>(root.path()),
                              std::make_shared<platform::LinuxKernelValues>(root.path()));
        const std::optional<MemoryUsage> memory = sampler.sample();
        ASSERT_TRUE(memory);
        EXPECT_EQ(memory->total, 1000000u * 1024);
        EXPECT_EQ(memory->used, row.usedKilobytes * 1024);
        EXPECT_EQ(memory->used,
                  std::min(memory->app + memory->wired + memory->compressed, memory->total));
    }
}

// /proc/meminfo's lines in kB, read directly.
std::map<std::string, std::uint64_t> meminfoKilobytes() {
    std::ifstream file("/proc/meminfo");
    std::map<std::string, std::uint64_t> lines;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t value = 0;
        if (fields >> name >> value) {
            lines[name.substr(0, name.size() - 1)] = value;
        }
    }
    return lines;
}

TEST(MemorySamplerLiveTests, LiveFiguresAgreeWithTheKernelAndFree) {
    std::map<std::string, std::uint64_t> before = meminfoKilobytes();
    MemorySampler sampler;
    const std::optional<MemoryUsage> memory = sampler.sample();
    std::map<std::string, std::uint64_t> after = meminfoKilobytes();
    ASSERT_TRUE(memory);

    const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(memory->total, static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * pageSize);
    EXPECT_LE(memory->used, memory->total);
    EXPECT_EQ(memory->used,
              std::min(memory->app + memory->wired + memory->compressed, memory->total));

    // free(1)'s used, MemTotal - MemAvailable, taken just before and just after the sample.
    const auto freeUsed = [](std::map<std::string, std::uint64_t>& m) {
        return (m["MemTotal"] - m["MemAvailable"]) * 1024;
    };
    const std::uint64_t low = std::min(freeUsed(before), freeUsed(after));
    const std::uint64_t high = std::max(freeUsed(before), freeUsed(after));
    // app is the processes' part of what free calls used, so it cannot be more (up to 64 MiB
    // for other processes allocating between the reads on a shared machine). free's figure is
    // higher by the kernel's own memory (wired and compressed) and by what MemAvailable holds
    // back from the free and reclaimable pages: the zones' watermark reserves and up to twice
    // the low watermark of cache. The reserves are a few multiples of vm.min_free_kbytes plus
    // watermark_scale_factor's share, 0.1% of memory per watermark step; 4x min_free_kbytes and
    // 1% of memory bound them. On an idle machine these reserves are a large part of free's
    // small used figure, which is why the bound is not a fraction of it.
    std::uint64_t minFreeKB = 0;
    std::ifstream("/proc/sys/vm/min_free_kbytes") >> minFreeKB;
    const std::uint64_t drift = std::uint64_t{64} << 20;
    const std::uint64_t heldBack = 4 * minFreeKB * 1024 + memory->total / 100;
    EXPECT_LE(memory->app, high + drift);
    EXPECT_GE(memory->app + memory->wired + memory->compressed + heldBack + drift, low)
        << "app " << memory->app << " wired " << memory->wired << " free's used " << low;
    // cached is free's buff/cache (Buffers + Cached + SReclaimable) less Shmem, which is app.
    const auto buffCache = [](std::map<std::string, std::uint64_t>& m) {
        return (m["Buffers"] + m["Cached"] + m["SReclaimable"] - m["Shmem"]) * 1024;
    };
    EXPECT_GE(memory->cached + drift, std::min(buffCache(before), buffCache(after)));
    EXPECT_LE(memory->cached, std::max(buffCache(before), buffCache(after)) + drift);
}

}  // namespace
}  // namespace orrelin
