// Kernel values on macOS: sysctlbyname itself, whose shape the seam has.
// Facts: docs/platform/macos.md#sysctl.
#include "OrrelinPlatform/KernelValues.hpp"

#include <sys/sysctl.h>

#include <cstddef>

#include "OrrelinPlatform/Darwin/MachConversions.hpp"

namespace orrelin::platform {
namespace {

// "vm.swapusage" is copied byte for byte into the caller's XswUsage, so the kernel's record must
// have its layout.
static_assert(sizeof(struct xsw_usage) == sizeof(mach::xsw_usage));
static_assert(offsetof(struct xsw_usage, xsu_total) == offsetof(mach::xsw_usage, xsu_total));
static_assert(offsetof(struct xsw_usage, xsu_avail) == offsetof(mach::xsw_usage, xsu_avail));
static_assert(offsetof(struct xsw_usage, xsu_used) == offsetof(mach::xsw_usage, xsu_used));
static_assert(offsetof(struct xsw_usage, xsu_pagesize) == offsetof(mach::xsw_usage, xsu_pagesize));
static_assert(offsetof(struct xsw_usage, xsu_encrypted) ==
              offsetof(mach::xsw_usage, xsu_encrypted));

class SysctlKernelValues final : public KernelValues {
public:
    // A buffer too small for the value fails (ENOMEM) for texts as well as records; the
    // system's callers ask for the size first, so a text is never cut short.
    int sysctlByName(const char* name, void* oldp, std::size_t* oldlenp) override {
        // No new value: this layer only reads.
        return sysctlbyname(name, oldp, oldlenp, nullptr, 0) == 0 ? 0 : -1;
    }
};

}  // namespace

std::shared_ptr<KernelValues> machineKernelValues() {
    return std::make_shared<SysctlKernelValues>();
}

}  // namespace orrelin::platform
