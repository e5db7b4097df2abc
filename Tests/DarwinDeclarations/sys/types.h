/* Declarations for the syntax-only macOS check: the BSD basic types of macOS x86-64. */
#ifndef ORRELIN_DARWIN_SYS_TYPES_H
#define ORRELIN_DARWIN_SYS_TYPES_H
#include <stddef.h>
#include <stdint.h>
/* Spells the basic types with the built-in types macOS uses, not just the right widths: long and
   long long are both 64 bits there but stay distinct for overloads and format checks. */
typedef unsigned char __uint8_t;
typedef int __int32_t;
typedef unsigned int __uint32_t;
typedef long long __int64_t;
typedef unsigned long long __uint64_t;
typedef unsigned int __darwin_natural_t;
typedef __darwin_natural_t __darwin_mach_port_name_t;
typedef __darwin_mach_port_name_t __darwin_mach_port_t;
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef unsigned long u_long;
typedef unsigned int u_int32_t;
typedef unsigned long long u_int64_t;
typedef int pid_t;
typedef unsigned int uid_t;
typedef unsigned int gid_t;
typedef unsigned short mode_t;
typedef long long off_t;
typedef long ssize_t;
typedef long time_t;
/* Four bytes beside an eight-byte time_t, so timeval ends in padding. */
typedef int suseconds_t;
typedef long clock_t;
typedef int dev_t;
typedef unsigned long long ino_t;
/* tv_nsec holds 0 to 999,999,999. */
struct timespec { time_t tv_sec; long tv_nsec; };
struct timeval { time_t tv_sec; suseconds_t tv_usec; };
#endif
