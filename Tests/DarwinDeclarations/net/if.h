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
/* docs/platform/macos.md#interfaces: one interface's message of the NET_RT_IFLIST2 list. */
struct if_msghdr2 {
    u_short ifm_msglen;
    u_char ifm_version;
    u_char ifm_type;
    int ifm_addrs;
    int ifm_flags;
    u_short ifm_index;
    int ifm_snd_len;
    int ifm_snd_maxlen;
    int ifm_snd_drops;
    int ifm_timer;
    struct if_data64 ifm_data;
};
#endif
