/* Declarations for the syntax-only macOS check: <time.h> of macOS x86-64, with the Darwin clocks
 * as docs/platform/macos.md#clocks gives them (clockid_t is an enum; CLOCK_MONOTONIC_RAW counts
 * sleep). */
#ifndef ORRELIN_DARWIN_TIME_H
#define ORRELIN_DARWIN_TIME_H
#include <stddef.h>
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Gives calendar time, processor time and the Darwin clocks. A time_t becomes a struct tm through
   gmtime or localtime and goes back through timegm or mktime. tm_year counts from 1900 and tm_mon
   from 0. */
struct tm {
    int tm_sec; int tm_min; int tm_hour; int tm_mday; int tm_mon; int tm_year;
    int tm_wday; int tm_yday; int tm_isdst; long tm_gmtoff; char *tm_zone;
};
#define CLOCKS_PER_SEC 1000000
/* timespec_get returns this base on success and 0 on failure. */
#define TIME_UTC 1
typedef enum {
    _CLOCK_REALTIME = 0,
    _CLOCK_MONOTONIC = 6,
    _CLOCK_MONOTONIC_RAW = 4,
    _CLOCK_MONOTONIC_RAW_APPROX = 5,
    _CLOCK_UPTIME_RAW = 8,
    _CLOCK_UPTIME_RAW_APPROX = 9,
    _CLOCK_PROCESS_CPUTIME_ID = 12,
    _CLOCK_THREAD_CPUTIME_ID = 16
} clockid_t;
/* Macros beside the enumerators let a source test for a clock with #ifdef, which cannot see an
   enumerator. */
#define CLOCK_REALTIME _CLOCK_REALTIME
#define CLOCK_MONOTONIC _CLOCK_MONOTONIC
#define CLOCK_MONOTONIC_RAW _CLOCK_MONOTONIC_RAW
#define CLOCK_MONOTONIC_RAW_APPROX _CLOCK_MONOTONIC_RAW_APPROX
#define CLOCK_UPTIME_RAW _CLOCK_UPTIME_RAW
#define CLOCK_UPTIME_RAW_APPROX _CLOCK_UPTIME_RAW_APPROX
#define CLOCK_PROCESS_CPUTIME_ID _CLOCK_PROCESS_CPUTIME_ID
#define CLOCK_THREAD_CPUTIME_ID _CLOCK_THREAD_CPUTIME_ID
clock_t clock(void);
double difftime(time_t, time_t);
time_t mktime(struct tm *);
time_t time(time_t *);
time_t timegm(struct tm *);
char *asctime(const struct tm *);
char *ctime(const time_t *);
struct tm *gmtime(const time_t *);
/* Fills the caller's struct, where gmtime returns shared storage that a later call may overwrite. */
struct tm *gmtime_r(const time_t *, struct tm *);
struct tm *localtime(const time_t *);
struct tm *localtime_r(const time_t *, struct tm *);
size_t strftime(char *, size_t, const char *, const struct tm *);
int timespec_get(struct timespec *, int);
int nanosleep(const struct timespec *, struct timespec *);
int clock_gettime(clockid_t __clock_id, struct timespec *__tp);
/* One count of nanoseconds, so there are no seconds to combine; 0 reports an error. */
__uint64_t clock_gettime_nsec_np(clockid_t __clock_id);
#ifdef __cplusplus
}
#endif
#endif
