// The host statistics on macOS: the Mach host port's processor load array and virtual-memory
// record, turned into the seam's records by the portable conversions.
// Facts: docs/platform/macos.md#host-statistics and #page-size.
#include "OrrelinPlatform/HostStatistics.hpp"

#include <mach/mach.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <span>

#include "OrrelinPlatform/Darwin/MachConversions.hpp"

namespace orrelin::platform {
namespace {

// The conversions read the kernel's records through their mirrors; they must agree.
static_assert(sizeof(processor_cpu_load_info) == sizeof(mach::processor_cpu_load_info));
static_assert(PROCESSOR_CPU_LOAD_INFO_COUNT == mach::cpuStateMax);
static_assert(CPU_STATE_USER == mach::cpuStateUser && CPU_STATE_SYSTEM == mach::cpuStateSystem &&
              CPU_STATE_IDLE == mach::cpuStateIdle && CPU_STATE_NICE == mach::cpuStateNice);
static_assert(sizeof(integer_t) == sizeof(std::int32_t));
static_assert(sizeof(vm_statistics64_data_t) == sizeof(mach::vm_statistics64));
static_assert(HOST_VM_INFO64_COUNT == mach::hostVMInfo64Count);
static_assert(offsetof(vm_statistics64_data_t, wire_count) ==
              offsetof(mach::vm_statistics64, wire_count));
static_assert(offsetof(vm_statistics64_data_t, purgeable_count) ==
              offsetof(mach::vm_statistics64, purgeable_count));
static_assert(offsetof(vm_statistics64_data_t, compressor_page_count) ==
              offsetof(mach::vm_statistics64, compressor_page_count));
static_assert(offsetof(vm_statistics64_data_t, external_page_count) ==
              offsetof(mach::vm_statistics64, external_page_count));
static_assert(offsetof(vm_statistics64_data_t, internal_page_count) ==
              offsetof(mach::vm_statistics64, internal_page_count));

// The processor load array that host_processor_info allocates in this task: given back with
// vm_deallocate when the owner goes, on every path.
class ProcessorLoadArray {
public:
    ProcessorLoadArray() = default;
    ~ProcessorLoadArray() {
        if (words_ != nullptr) {
            vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(words_),
                          static_cast<vm_size_t>(count_) * sizeof(integer_t));
        }
    }
    ProcessorLoadArray(const ProcessorLoadArray&) = delete;
    ProcessorLoadArray& operator=(const ProcessorLoadArray&) = delete;

    // Fills the array from the host; false when the call fails or hands out no array.
    [[nodiscard]] bool read(host_t host, natural_t& processorCount) {
        const kern_return_t status =
            host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &processorCount, &words_, &count_);
        return status == KERN_SUCCESS && words_ != nullptr;
    }

    [[nodiscard]] std::span<const std::int32_t> words() const {
        return {words_, static_cast<std::size_t>(count_)};
    }

private:
    processor_info_array_t words_ = nullptr;
    mach_msg_type_number_t count_ = 0;  // in 4-byte words
};

class MachHostStatistics final : public HostStatistics {
public:
    MachHostStatistics() = default;
    ~MachHostStatistics() override {
        // Each mach_host_self() adds a reference to the host port's name; this object takes one
        // and gives it back.
        if (host_ != MACH_PORT_NULL) {
            mach_port_deallocate(mach_task_self(), host_);
        }
    }
    MachHostStatistics(const MachHostStatistics&) = delete;
    MachHostStatistics& operator=(const MachHostStatistics&) = delete;

    bool processorLoad(std::vector<CPUTicks>& ticks) override {
        ProcessorLoadArray array;
        natural_t processorCount = 0;
        if (!array.read(host(), processorCount)) {
            return false;
        }
        return ticksFromProcessorLoad(array.words(), processorCount, ticks);
    }

    std::optional<VMPageCounts> vmStatistics() override {
        vm_statistics64_data_t statistics;
        std::memset(&statistics, 0, sizeof statistics);
        mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
        if (host_statistics64(host(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&statistics),
                              &count) != KERN_SUCCESS) {
            return std::nullopt;
        }
        // A shorter record lacks the compressor, external and internal page counts, which every
        // memory figure needs; such a record is as good as none.
        if (count < HOST_VM_INFO64_COUNT) {
            return std::nullopt;
        }
        mach::vm_statistics64 record;
        std::memcpy(&record, &statistics, sizeof record);
        return pageCountsFromVMStatistics(record);
    }

    std::uint64_t pageSize() override {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }

private:
    host_t host() {
        if (host_ == MACH_PORT_NULL) {
            host_ = mach_host_self();
        }
        return host_;
    }

    host_t host_ = MACH_PORT_NULL;
};

}  // namespace

std::shared_ptr<HostStatistics> machineHostStatistics() {
    return std::make_shared<MachHostStatistics>();
}

}  // namespace orrelin::platform
