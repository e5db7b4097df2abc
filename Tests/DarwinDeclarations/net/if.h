/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#interfaces. */
#ifndef ORRELIN_DARWIN_NET_IF_H
#define ORRELIN_DARWIN_NET_IF_H
#include <net/if_var.h>
#include <sys/socket.h>
#define IFF_UP 0x1
#define IFF_LOOPBACK 0x8
#define IFF_RUNNING 0x40
#define IF_NAMESIZE 16
#define IFNAMSIZ IF_NAMESIZE
#endif
