// Kernel values by name, translated from the Linux files that hold their counterparts.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "OrrelinPlatform/Linux/MachineFiles.hpp"
#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {
namespace {

// Answers sysctl-style queries by name: sysctlByName picks a helper, the helper builds the value
// as bytes, and copyOut hands them over. The swap record goes through swapUsage instead, which
// fills a struct and re-reads a file held as a member. A source that cannot be read travels up as
// an empty optional and ends as -1.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    KernelFile file(path, 4096);
    const std::optional<std::string_view> text = file.readWhole();
    if (!text) {
        return std::nullopt;
    }
    return std::string(*text);
}

// A text value the way sysctl hands out strings: the text and a terminating NUL.
std::string terminated(std::string_view text) {
    std::string value(text);
    value += '\0';
    return value;
}

std::optional<std::string> brandString(const std::filesystem::path& root) {
    const std::optional<std::string> cpuinfo = readFile(root / "proc/cpuinfo");
    if (!cpuinfo) {
        return std::nullopt;
    }
    const std::optional<std::string_view> model = detail::firstModelName(*cpuinfo);
    if (!model) {
        return std::nullopt;
    }
    return terminated(*model);
}

std::optional<std::string> hardwareModel(const std::filesystem::path& root) {
    // The device tree is tried only when this file cannot be read; an empty product name still
    // counts and yields a lone NUL.
    if (std::optional<std::string> product = readFile(root / "sys/class/dmi/id/product_name")) {
        if (product->ends_with('\n')) {
            product->pop_back();
        }
        return terminated(*product);
    }
    return readFile(root / "sys/firmware/devicetree/base/model");
}

// sysctlbyname's two steps over a value held as bytes.
int copyOut(std::string_view value, void* oldp, std::size_t* oldlenp) {
    // A null buffer asks only for the size, which counts the NUL: the text "ABC" from terminated
    // reports 4.
    if (oldp == nullptr) {
        *oldlenp = value.size();
        return 0;
    }
    const std::size_t count = std::min(*oldlenp, value.size());
    std::memcpy(oldp, value.data(), count);
    *oldlenp = count;
    return 0;
}

}  // namespace

// By the time swaps_ is built the parameter has been moved from, so its path comes from root_,
// which the class declares first.
LinuxKernelValues::LinuxKernelValues(std::filesystem::path root)
    : root_(std::move(root)), swaps_(root_ / "proc/swaps", 1024) {}

int LinuxKernelValues::sysctlByName(const char* name, void* oldp, std::size_t* oldlenp) {
    if (name == nullptr || oldlenp == nullptr) {
        return -1;
    }
    try {
        const std::string_view key(name);
        if (key == "vm.swapusage") {
            return swapUsage(oldp, oldlenp);
        }
        std::optional<std::string> value;
        if (key == "machdep.cpu.brand_string") {
            value = brandString(root_);
        } else if (key == "hw.model") {
            value = hardwareModel(root_);
        }
        // An unknown name leaves value empty, just like an unreadable file, and *oldlenp then
        // stays as the caller set it.
        return value ? copyOut(*value, oldp, oldlenp) : -1;
    } catch (...) {
        return -1;  // out of memory: the value cannot be read, as sysctl would say
    }
}

int LinuxKernelValues::swapUsage(void* oldp, std::size_t* oldlenp) {
    // The size is fixed, so it is given without reading the file; the call that follows can still
    // fail.
    if (oldp == nullptr) {
        *oldlenp = sizeof(XswUsage);
        return 0;
    }
    // Unlike copyOut, this refuses a short buffer rather than filling part of it.
    if (*oldlenp < sizeof(XswUsage)) {
        return -1;
    }
    const std::optional<std::string_view> text = swaps_.readWhole();
    if (!text) {
        return -1;
    }
    const std::optional<detail::SwapKilobytes> swap = detail::parseProcSwaps(*text);
    if (!swap) {
        return -1;
    }
    XswUsage usage;
    // From kB to bytes: 2048 kB with 512 used gives 2097152, 524288 and 1572864 available.
    usage.xsu_total = swap->size * 1024;
    usage.xsu_used = swap->used * 1024;
    usage.xsu_avail = usage.xsu_total - usage.xsu_used;
    usage.xsu_pagesize = static_cast<std::uint32_t>(systemPageSize());
    usage.xsu_encrypted = 0;
    std::memcpy(oldp, &usage, sizeof usage);
    *oldlenp = sizeof usage;
    return 0;
}

std::shared_ptr<KernelValues> machineKernelValues() {
    return std::make_shared<LinuxKernelValues>(systemRoot());
}

}  // namespace orrelin::platform
