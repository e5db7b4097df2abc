/* Declarations for the syntax-only macOS check: the Security umbrella header. */
#ifndef ORRELIN_DARWIN_SECURITY_H
#define ORRELIN_DARWIN_SECURITY_H
#include <Security/SecCode.h>
#endif
