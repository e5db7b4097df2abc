/* Declarations for the syntax-only macOS check: the CoreFoundation umbrella header. */
#ifndef ORRELIN_DARWIN_COREFOUNDATION_H
#define ORRELIN_DARWIN_COREFOUNDATION_H
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#endif
