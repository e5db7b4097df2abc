/* Declarations for the syntax-only macOS check: the Objective-C basics of macOS x86-64 (BOOL is
 * a signed char there). */
#ifndef ORRELIN_DARWIN_OBJC_OBJC_H
#define ORRELIN_DARWIN_OBJC_OBJC_H
typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#ifndef nil
#define nil nullptr
#endif
#endif
