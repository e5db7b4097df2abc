// The load averages of Linux: /proc/loadavg (ProcLoadavg.hpp) as the platform's three averages.
#pragma once

#include <filesystem>
#include <span>

#include "OrrelinPlatform/LoadAverages.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"

namespace orrelin::platform {

// The averages of <root>/proc/loadavg, the file kept open and re-read in place.
class LinuxLoadAverages : public LoadAverages {
public:
    explicit LinuxLoadAverages(const std::filesystem::path& root = "/");

    [[nodiscard]] int read(std::span<double, 3> averages) override;

private:
    KernelFile loadavg_;
};

}  // namespace orrelin::platform
