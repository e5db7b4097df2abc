// The machine's description: read once from the kernel values and the process information.
#include "OrrelinCore/SystemInfo.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include "OrrelinCore/internal/SystemInfoSources.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "OrrelinPlatform/Posix/Utf8.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"

namespace orrelin {
namespace {

std::string_view trimSpacesAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

namespace detail {

std::optional<std::string> sysctlString(platform::KernelValues& kernel, std::string_view name) {
    const std::string key(name);  // the platform call takes a NUL-terminated name
    std::size_t size = 0;
    if (kernel.sysctlByName(key.c_str(), nullptr, &size) != 0 || size == 0) {
        return std::nullopt;
    }
    std::vector<char> buffer(size, '\0');
    std::size_t length = buffer.size();
    if (kernel.sysctlByName(key.c_str(), buffer.data(), &length) != 0) {
        return std::nullopt;
    }
    std::string_view bytes(buffer.data(), buffer.size());
    bytes = bytes.substr(0, bytes.find('\0'));
    return std::string(trimSpacesAndTabs(platform::replacingIllFormedUtf8(bytes)));
}

}  // namespace detail

SystemInfo detail::readSystemInfo(platform::KernelValues& kernel, platform::ProcessInfo& process) {
    SystemInfo info;
    info.chip = detail::sysctlString(kernel, "machdep.cpu.brand_string");
    info.modelIdentifier = detail::sysctlString(kernel, "hw.model");
    info.osVersion = process.operatingSystemVersionString();
    info.coreCount = process.processorCount();
    return info;
}

const SystemInfo& SystemInfo::current() {
    // A function-local static is built by exactly one thread; the others wait for it. Never
    // destroyed, so that it can be read from the destructor of an object with static storage.
    static const SystemInfo& info = *new SystemInfo([] {
        const std::shared_ptr<platform::KernelValues> kernel = platform::machineKernelValues();
        const std::shared_ptr<platform::ProcessInfo> process = platform::machineProcessInfo();
        return detail::readSystemInfo(*kernel, *process);
    }());
    return info;
}

}  // namespace orrelin
