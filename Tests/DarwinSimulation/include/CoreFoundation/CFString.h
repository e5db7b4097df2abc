/* The declarations' CFString.h, with CFSTR made a call: the clang builtin that makes constant
 * strings exists for Apple targets only. The simulation hands out one immortal string per text,
 * as a program's constant strings are on macOS. */
#ifndef ORRELIN_DARWIN_SIMULATION_CFSTRING_H
#define ORRELIN_DARWIN_SIMULATION_CFSTRING_H
#include "../../../DarwinDeclarations/CoreFoundation/CFString.h"
CF_EXTERN_C_BEGIN
CFStringRef orrelin_simulated_constant_string(const char *text);
CF_EXTERN_C_END
#undef CFSTR
#define CFSTR(cStr) orrelin_simulated_constant_string("" cStr "")
#endif
