/*
 * Read first by every source of the simulated Mac (the Darwin layer under test and the
 * simulation itself), before any header: the few things the macOS declarations take from
 * Darwin's own C library, which Linux's does not have, and the names under which the simulated
 * calls that Linux's C library also defines are reached.
 */
#ifndef ORRELIN_DARWIN_SIMULATION_PRELUDE_H
#define ORRELIN_DARWIN_SIMULATION_PRELUDE_H

/* Darwin's names for the Mach port number types (unsigned int on x86-64). */
typedef unsigned int __darwin_natural_t;
typedef __darwin_natural_t __darwin_mach_port_name_t;
typedef __darwin_mach_port_name_t __darwin_mach_port_t;

/*
 * glibc defines getifaddrs and freeifaddrs for Linux's own record, so the simulated ones,
 * which hand out Darwin's record, live under names of their own; the Darwin sources call them
 * through the declarations as usual.
 */
#define getifaddrs orrelin_simulated_getifaddrs
#define freeifaddrs orrelin_simulated_freeifaddrs

/*
 * sysconf answers the page size from the script, so that no figure depends on this machine's
 * pages; every other question goes to the C library. The name is Linux's _SC_PAGESIZE here,
 * since the layer is compiled with Linux's <unistd.h>.
 */
#define sysconf orrelin_simulated_sysconf

/*
 * newlocale names macOS's plain UTF-8 character type "UTF-8", which Linux calls "C.UTF-8": the
 * simulated one maps the name and leaves the rest to the C library.
 */
#define newlocale orrelin_simulated_newlocale

/*
 * Darwin's struct stat names the modification time st_mtimespec, Linux's st_mtim, both a struct
 * timespec: the Darwin name reaches Linux's field, so the Darwin file-time source runs here as
 * it is.
 */
#define st_mtimespec st_mtim

#endif
