// Kernel values looked up by name, in the shape of sysctlbyname(3): a size query without a
// buffer, then a read into a buffer of that size. The names this system asks for are
// "machdep.cpu.brand_string" and "hw.model" (text) and "vm.swapusage" (an XswUsage record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orrelin::platform {

// The swap usage record that "vm.swapusage" fills, laid out as the platform lays it out.
struct XswUsage {
    std::uint64_t xsu_total = 0;      // bytes of swap allocated
    std::uint64_t xsu_avail = 0;      // bytes free
    std::uint64_t xsu_used = 0;       // bytes in use
    std::uint32_t xsu_pagesize = 0;   // the swap page size
    std::uint32_t xsu_encrypted = 0;  // boolean_t: the swap is encrypted
};
static_assert(sizeof(XswUsage) == 32);

class KernelValues {
public:
    virtual ~KernelValues() = default;

    // sysctlbyname without a new value. With `oldp` null, stores the value's size in `*oldlenp`;
    // otherwise copies at most `*oldlenp` bytes of it into `oldp` and stores the number copied.
    // 0 on success, -1 when the name is unknown or the value cannot be read (or, for a record
    // value, the buffer is too small).
    [[nodiscard]] virtual int sysctlByName(const char* name, void* oldp, std::size_t* oldlenp) = 0;
};

[[nodiscard]] std::shared_ptr<KernelValues> machineKernelValues();

}  // namespace orrelin::platform
