/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#sysctl. */
#ifndef ORRELIN_DARWIN_SYS_SYSCTL_H
#define ORRELIN_DARWIN_SYS_SYSCTL_H
#include <mach/mach_types.h>
#include <stddef.h>
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Carries swap usage out of the kernel; both calls below take the buffer's size through the size_t
   pointer and write back the bytes they filled in. */
struct xsw_usage {
    u_int64_t xsu_total;
    u_int64_t xsu_avail;
    u_int64_t xsu_used;
    u_int32_t xsu_pagesize;
    boolean_t xsu_encrypted;
};
#define VM_SWAPUSAGE 5
#define CTL_NET 4
int sysctl(int *, u_int, void *, size_t *, void *, size_t);
int sysctlbyname(const char *, void *, size_t *, void *, size_t);
#ifdef __cplusplus
}
#endif
#endif
