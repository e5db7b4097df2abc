// Memory: the page counts of the virtual-memory statistics turned into byte figures, with the
// installed memory and the swap usage beside them.
#include "OrrelinCore/Samplers/MemorySampler.hpp"

#include <algorithm>
#include <utility>

#include "OrrelinPlatform/HostStatistics.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"

namespace orrelin {

double MemoryUsage::usedFraction() const {
    if (total == 0) {
        return 0;
    }
    return static_cast<double>(used) / static_cast<double>(total);
}

MemorySampler::MemorySampler()
    : MemorySampler(platform::machineHostStatistics(), platform::machineProcessInfo(),
                    platform::machineKernelValues()) {}

MemorySampler::MemorySampler(std::shared_ptr<platform::HostStatistics> host,
                             std::shared_ptr<platform::ProcessInfo> process,
                             std::shared_ptr<platform::KernelValues> kernel)
    : host_(std::move(host)), process_(std::move(process)), kernel_(std::move(kernel)) {}

MemorySampler::~MemorySampler() = default;

std::optional<MemoryUsage> MemorySampler::sample() noexcept {
    try {
        if (!host_ || !process_) {
            return std::nullopt;
        }
        const std::optional<platform::VMPageCounts> pages = host_->vmStatistics();
        if (!pages) {
            return std::nullopt;
        }
        const std::uint64_t p = host_->pageSize();

        MemoryUsage memory;
        memory.total = process_->physicalMemory();
        // Purgeable pages count as cache, but never more of them than there are anonymous pages
        // to take them from.
        const std::uint64_t q = std::min(pages->internal, pages->purgeable);
        memory.wired = pages->wire * p;
        memory.compressed = pages->compressor * p;
        memory.app = (pages->internal - q) * p;
        memory.cached = (pages->external + q) * p;
        memory.used = std::min(memory.app + memory.wired + memory.compressed, memory.total);

        platform::XswUsage swap{};
        std::size_t size = sizeof swap;
        // A record shorter than the platform's is not one: its fields would be half read.
        if (kernel_ && kernel_->sysctlByName("vm.swapusage", &swap, &size) == 0 &&
            size == sizeof swap) {
            memory.swapTotal = swap.xsu_total;
            memory.swapUsed = swap.xsu_used;
        }
        return memory;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orrelin
