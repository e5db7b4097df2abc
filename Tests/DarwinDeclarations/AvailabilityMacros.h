/* Declarations for the syntax-only macOS check: <AvailabilityMacros.h>. GoogleTest's headers
 * include it on macOS but use none of its macros, so it is empty here. */
#ifndef ORRELIN_DARWIN_AVAILABILITYMACROS_H
#define ORRELIN_DARWIN_AVAILABILITYMACROS_H
#endif
