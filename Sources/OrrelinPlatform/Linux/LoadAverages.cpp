// /proc/loadavg as the platform's load averages.
// Facts: docs/platform/linux.md#loadavg.
#include "OrrelinPlatform/Linux/LoadAverages.hpp"

#include <memory>
#include <optional>
#include <string_view>

#include "OrrelinPlatform/Linux/ProcLoadavg.hpp"
#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {

// Turns the text of one kernel file, held as a member between calls, into three averages through
// detail::parseLoadavg.
LinuxLoadAverages::LinuxLoadAverages(const std::filesystem::path& root)
    : loadavg_(root / "proc/loadavg", 256) {}

int LinuxLoadAverages::read(std::span<double, 3> averages) {
    const std::optional<std::string_view> text = loadavg_.readWhole();
    // A failed read returns -1 with averages untouched; otherwise the parser's result is passed on
    // as it is.
    return text ? detail::parseLoadavg(*text, averages) : -1;
}

std::shared_ptr<LoadAverages> machineLoadAverages() {
    return std::make_shared<LinuxLoadAverages>(systemRoot());
}

}  // namespace orrelin::platform
