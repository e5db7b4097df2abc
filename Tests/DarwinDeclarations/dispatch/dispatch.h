/* <dispatch/dispatch.h>: the signal sources of Grand Central Dispatch, as the C and C++ form of
   Apple's libdispatch headers declares them (object types are pointers, a source is an object).
   Only what the helper calls. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
struct dispatch_object_s {};
struct dispatch_queue_s : dispatch_object_s {};
struct dispatch_queue_main_s : dispatch_queue_s {};
struct dispatch_source_s : dispatch_object_s {};
typedef dispatch_object_s *dispatch_object_t;
#else
typedef struct dispatch_object_s *dispatch_object_t;
#endif
typedef struct dispatch_queue_s *dispatch_queue_t;
typedef struct dispatch_queue_main_s *dispatch_queue_main_t;
typedef struct dispatch_source_s *dispatch_source_t;
typedef const struct dispatch_source_type_s *dispatch_source_type_t;
typedef void (*dispatch_function_t)(void *_Nullable context);

#ifdef __cplusplus
extern "C" {
#endif

extern const struct dispatch_source_type_s _dispatch_source_type_signal;
#define DISPATCH_SOURCE_TYPE_SIGNAL (&_dispatch_source_type_signal)

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle,
                                         uintptr_t mask, dispatch_queue_t _Nullable queue);
void dispatch_source_set_event_handler_f(dispatch_source_t source,
                                         dispatch_function_t _Nullable handler);
void dispatch_set_context(dispatch_object_t object, void *_Nullable context);
void dispatch_activate(dispatch_object_t object);
dispatch_queue_main_t dispatch_get_main_queue(void);

#ifdef __cplusplus
}
#endif
