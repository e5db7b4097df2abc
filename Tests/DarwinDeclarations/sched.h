/* Declarations for the syntax-only macOS check: <sched.h>. */
#ifndef ORRELIN_DARWIN_SCHED_H
#define ORRELIN_DARWIN_SCHED_H
#ifdef __cplusplus
extern "C" {
#endif
int sched_yield(void);
#ifdef __cplusplus
}
#endif
#endif
