/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#clocks. */
#ifndef ORRELIN_DARWIN_MACH_MACH_TIME_H
#define ORRELIN_DARWIN_MACH_MACH_TIME_H
#include <mach/kern_return.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Gives raw clock ticks and the fraction that turns them into nanoseconds, ticks * numer / denom:
   with 125 / 3, 24 ticks are 1000 ns. */
struct mach_timebase_info { uint32_t numer; uint32_t denom; };
typedef struct mach_timebase_info *mach_timebase_info_t;
typedef struct mach_timebase_info mach_timebase_info_data_t;
kern_return_t mach_timebase_info(mach_timebase_info_t info);
uint64_t mach_absolute_time(void);
/* Keeps counting while the system sleeps, unlike mach_absolute_time. */
uint64_t mach_continuous_time(void);
#ifdef __cplusplus
}
#endif
#endif
