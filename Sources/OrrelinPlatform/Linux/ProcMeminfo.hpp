// /proc/meminfo as the platform's virtual-memory page counts and installed memory. Pure: takes
// the file's bytes, opens nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "OrrelinPlatform/HostStatistics.hpp"

namespace orrelin::platform::detail {

// The /proc/meminfo lines the page counts are made of, in kB (the file's unit: 1024 bytes).
struct MeminfoKilobytes {
    std::uint64_t memTotal = 0;
    std::uint64_t memFree = 0;
    std::uint64_t buffers = 0;
    std::uint64_t cached = 0;  // page cache, tmpfs and shared memory (Shmem) included
    std::uint64_t shmem = 0;
    std::uint64_t anonPages = 0;
    std::uint64_t sReclaimable = 0;
    std::uint64_t zswap = 0;  // 0 on kernels without the line (before 6.5, or no zswap)

    bool operator==(const MeminfoKilobytes&) const = default;
};

// The fields above from the file's "Name: value kB" lines. Absent when a line other than Zswap
// is missing, or when one of these lines is garbled (not a number of at most 2^50 kB, 1 EiB,
// followed by " kB"). Lines this system does not use are skipped unread.
[[nodiscard]] std::optional<MeminfoKilobytes> parseMeminfo(std::string_view text);

// The page counts with pages of `pageSize` bytes (kB × 1024 / pageSize, rounded down):
//   compressor = Zswap: the compressed pool in memory, the counterpart of the compressor's pages.
//   internal   = AnonPages + Shmem + SReclaimable, purgeable = SReclaimable: anonymous memory and
//                tmpfs/shared memory (which cannot be dropped, only swapped) plus the slab caches
//                the kernel can drop, which the sampler's rule moves from app to cached. So app
//                is AnonPages + Shmem.
//   external   = Buffers + Cached − Shmem: the file-backed page cache; Shmem sits inside Cached
//                but is counted as app above, not twice.
//   wire       = what is left of MemTotal − MemFree once the page cache, anonymous memory,
//                reclaimable slab and zswap pool are taken out: unreclaimable slab, kernel
//                stacks, page tables, per-CPU areas, vmalloc areas, driver and balloon pages and
//                huge-page pools. Summing only the itemised lines (SUnreclaim + KernelStack +
//                PageTables + Percpu) misses the unitemised part, about 100 MB on a small VM and
//                more with huge pages reserved, which no process can get back.
// With these, the sampler's used (app + wired + compressed) is MemTotal − MemFree − Buffers −
// (Cached + SReclaimable − Shmem), the figure htop shows as used; free(1)'s used (MemTotal −
// MemAvailable) is higher by what MemAvailable holds back (the zones' watermark reserves and part
// of the cache it does not expect to reclaim). cached is free's buff/cache less Shmem.
// No count exceeds MemTotal's pages: a file whose lines claim more memory than the machine has
// gives counts that stop there.
[[nodiscard]] VMPageCounts pageCounts(const MeminfoKilobytes& memory, std::uint64_t pageSize);

// MemTotal in bytes; absent when the line is missing or garbled.
[[nodiscard]] std::optional<std::uint64_t> parseMemTotalBytes(std::string_view text);

}  // namespace orrelin::platform::detail
