// Processes: the sampler of the process and thread counts (cheap, for every snapshot), and the
// sampler of the top processes by CPU and by memory (a read of every process: opt-in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/Samplers/Processes.hpp"
#include "OrrelinPlatform/Clock.hpp"
#include "OrrelinPlatform/HostStatistics.hpp"
#include "OrrelinPlatform/ProcessTable.hpp"

namespace orrelin {

// Not copyable; one caller at a time.
class ProcessCountSampler {
public:
    // Reads this machine's counts; touches nothing until the first sample().
    ProcessCountSampler();
    // `host`, when given, adds the blocked threads its latest processor read counted (Linux's
    // /proc/stat, read by the CPU sampler anyway): sample after the CPU sampler for this
    // instant's count.
    explicit ProcessCountSampler(std::shared_ptr<platform::ProcessTable> source,
                                 std::shared_ptr<platform::HostStatistics> host = nullptr);
    ~ProcessCountSampler();
    ProcessCountSampler(const ProcessCountSampler&) = delete;
    ProcessCountSampler& operator=(const ProcessCountSampler&) = delete;

    // The counts now; absent when the platform gives none of them. Needs no earlier call. Never
    // throws. Costs no per-process read and lists no process, so on Linux `processes` is
    // absent (ProcessSampler's counts have it).
    [[nodiscard]] std::optional<ProcessCounts> sample() noexcept;

private:
    std::shared_ptr<platform::ProcessTable> source_;
    std::shared_ptr<platform::HostStatistics> host_;
};

// Not copyable; one caller at a time.
class ProcessSampler {
public:
    // The top `count` processes of this machine by CPU and by memory (0 for none); touches
    // nothing until the first sample().
    explicit ProcessSampler(std::size_t count);
    ProcessSampler(std::size_t count, std::shared_ptr<platform::ProcessTable> source,
                   std::shared_ptr<platform::Clock> clock);
    ~ProcessSampler();
    ProcessSampler(const ProcessSampler&) = delete;
    ProcessSampler& operator=(const ProcessSampler&) = delete;

    // The counts (the processes those listed, where the platform counts none apart) and the
    // two lists, CPU shares since the previous call; absent on the first
    // call (no share can be measured yet) and when the table cannot be listed. In the steady
    // state it allocates only for processes and users it has not seen before. Never throws.
    [[nodiscard]] std::optional<Processes> sample() noexcept;

private:
    // What a process had used at the previous sample, sorted by pid.
    struct Previous {
        std::int32_t pid;
        std::uint64_t startKey;
        std::optional<std::uint64_t> cpuNanoseconds;
    };
    [[nodiscard]] std::optional<double> shareOf(const platform::ProcessRecord& record,
                                                double seconds) const;
    [[nodiscard]] ProcessUsage usageOf(const platform::ProcessRecord& record,
                                       std::optional<double> cpu);
    [[nodiscard]] const std::optional<std::string>& userOf(std::uint32_t uid);

    std::size_t count_;
    std::shared_ptr<platform::ProcessTable> source_;
    std::shared_ptr<platform::Clock> clock_;
    std::vector<platform::ProcessRecord> records_;
    std::vector<Previous> previous_;
    std::vector<Previous> current_;
    std::vector<std::optional<double>> shares_;
    std::vector<std::size_t> order_;
    std::map<std::uint32_t, std::optional<std::string>> users_;
    std::optional<platform::ContinuousClock::time_point> lastTime_;
};

}  // namespace orrelin
