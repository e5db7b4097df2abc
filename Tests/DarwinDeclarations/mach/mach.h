/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#host-statistics: what
 * <mach/mach.h> brings in (mach_init, the MIG-generated host, vm_map and port routines, the
 * processor and host information flavors and records). */
#ifndef ORRELIN_DARWIN_MACH_MACH_H
#define ORRELIN_DARWIN_MACH_MACH_H
#include <mach/kern_return.h>
#include <mach/mach_types.h>
#ifdef __cplusplus
extern "C" {
#endif

/* <mach/machine.h> */
#define CPU_STATE_MAX 4
/* Indices into cpu_ticks below. They must stay under CPU_STATE_MAX, the array's length, so the
   four states take 0 to 3. */
#define CPU_STATE_USER 0
#define CPU_STATE_SYSTEM 1
#define CPU_STATE_IDLE 2
#define CPU_STATE_NICE 3

/* <mach/processor_info.h> */
typedef int processor_flavor_t;
typedef integer_t *processor_info_t;
/* host_processor_info returns its array in memory mapped into the calling task. The caller
   releases it with vm_deallocate, whose size is in bytes: the returned count times
   sizeof(integer_t). */
typedef integer_t *processor_info_array_t;
#define PROCESSOR_BASIC_INFO 1
#define PROCESSOR_CPU_LOAD_INFO 2
struct processor_cpu_load_info {
    unsigned int cpu_ticks[CPU_STATE_MAX];
};
typedef struct processor_cpu_load_info processor_cpu_load_info_data_t;
typedef struct processor_cpu_load_info *processor_cpu_load_info_t;
/* Mach counts record sizes in 4-byte units, not bytes: four tick counters are 16 bytes, so this is
   16 / 4 = 4. */
#define PROCESSOR_CPU_LOAD_INFO_COUNT \
    ((mach_msg_type_number_t)(sizeof(processor_cpu_load_info_data_t) / sizeof(natural_t)))

/* <mach/vm_statistics.h> */
struct vm_statistics64 {
    /* The 4-byte fields come in groups of four, two and four, so every uint64_t falls on an 8-byte
       boundary with no padding. Reordering them would shift the offsets the kernel fills. */
    natural_t free_count;
    natural_t active_count;
    natural_t inactive_count;
    natural_t wire_count;
    uint64_t zero_fill_count;
    uint64_t reactivations;
    uint64_t pageins;
    uint64_t pageouts;
    uint64_t faults;
    uint64_t cow_faults;
    uint64_t lookups;
    uint64_t hits;
    uint64_t purges;
    natural_t purgeable_count;
    natural_t speculative_count;
    uint64_t decompressions;
    uint64_t compressions;
    uint64_t swapins;
    uint64_t swapouts;
    natural_t compressor_page_count;
    natural_t throttled_count;
    natural_t external_page_count;
    natural_t internal_page_count;
    uint64_t total_uncompressed_pages_in_compressor;
} __attribute__((aligned(8)));
typedef struct vm_statistics64 *vm_statistics64_t;
typedef struct vm_statistics64 vm_statistics64_data_t;

/* <mach/host_info.h> */
typedef integer_t host_flavor_t;
typedef integer_t *host_info64_t;
#define HOST_VM_INFO 2
#define HOST_VM_INFO64 4
/* The record is 152 bytes, so the count is 152 / 4 = 38. */
#define HOST_VM_INFO64_COUNT \
    ((mach_msg_type_number_t)(sizeof(vm_statistics64_data_t) / sizeof(integer_t)))
#define HOST_VM_INFO64_LATEST_COUNT HOST_VM_INFO64_COUNT
#define HOST_VM_INFO64_REV1_COUNT HOST_VM_INFO64_LATEST_COUNT
/* 38 - 14 = 24 units, or 96 bytes, which ends just after speculative_count. The 14 units left out
   are the 56 bytes from decompressions to the end. */
#define HOST_VM_INFO64_REV0_COUNT (HOST_VM_INFO64_REV1_COUNT - 14)

/* <mach/mach_init.h> */
extern mach_port_t mach_host_self(void);
extern mach_port_t mach_task_self_;
/* Reads a variable and so takes no new port reference, whereas mach_host_self() is a call that
   returns a send right. */
#define mach_task_self() mach_task_self_

/* <mach/mach_host.h> (MIG-generated) */
kern_return_t host_processor_info(host_t host, processor_flavor_t flavor,
                                  natural_t *out_processor_count,
                                  processor_info_array_t *out_processor_info,
                                  mach_msg_type_number_t *out_processor_infoCnt);
/* The count is read as well as written: set it to the buffer's capacity in integer_t units before
   each call, and it comes back as the number filled in. */
kern_return_t host_statistics64(host_t host_priv, host_flavor_t flavor,
                                host_info64_t host_info64_out,
                                mach_msg_type_number_t *host_info64_outCnt);

/* <mach/vm_map.h> (MIG-generated) */
kern_return_t vm_deallocate(vm_map_t target_task, vm_address_t address, vm_size_t size);

/* <mach/mach_port.h> (MIG-generated) */
kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name);

#ifdef __cplusplus
}
#endif
#endif
