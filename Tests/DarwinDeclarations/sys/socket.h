/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#interfaces: the BSD
 * socket address (sa_family_t is 8-bit on macOS). */
#ifndef ORRELIN_DARWIN_SYS_SOCKET_H
#define ORRELIN_DARWIN_SYS_SOCKET_H
#include <sys/types.h>
typedef __uint8_t sa_family_t;
struct sockaddr {
    __uint8_t sa_len;
    sa_family_t sa_family;
    char sa_data[14];
};
#define AF_INET 2
#define AF_LINK 18
#define AF_INET6 30
#define AF_ROUTE 17
#define PF_ROUTE AF_ROUTE
#define PF_LINK AF_LINK
#define NET_RT_IFLIST 3
#define NET_RT_IFLIST2 6
#endif
