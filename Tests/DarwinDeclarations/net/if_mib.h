/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#interface-record:
 * the per-interface record of the ifmib sysctl tree, net.link.generic.ifdata.<index>.general. */
#ifndef ORRELIN_DARWIN_NET_IF_MIB_H
#define ORRELIN_DARWIN_NET_IF_MIB_H
#include <net/if.h>
#include <sys/types.h>
#define NETLINK_GENERIC 0
#define IFMIB_SYSTEM 1
#define IFMIB_IFDATA 2
#define IFMIB_IFCOUNT 1
#define IFDATA_GENERAL 1
struct ifmibdata {
    char ifmd_name[IFNAMSIZ];
    unsigned int ifmd_pcount;
    unsigned int ifmd_flags;
    unsigned int ifmd_snd_len;
    unsigned int ifmd_snd_maxlen;
    unsigned int ifmd_snd_drops;
    unsigned int ifmd_filler[4];
    struct if_data64 ifmd_data;
};
#endif
