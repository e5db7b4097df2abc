/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#interfaces: the
 * interface statistics record that getifaddrs hands out for AF_LINK entries (32-bit counters,
 * packed to 4). */
#ifndef ORRELIN_DARWIN_NET_IF_VAR_H
#define ORRELIN_DARWIN_NET_IF_VAR_H
#include <sys/types.h>
/* Lays out the statistics kept for a network interface in two widths: if_data has 32-bit counters,
   and if_data64 has 64-bit ones from ifi_baudrate to ifi_noproto. Both share the 8-byte timeval32
   stamp, whose size does not depend on the platform's time_t. The 4-byte packing covers the two
   records and is reset after them, so it does not leak into whatever includes this. */
struct timeval32 {
    __int32_t tv_sec;
    __int32_t tv_usec;
};
#pragma pack(4)
struct if_data {
    u_char ifi_type;
    u_char ifi_typelen;
    u_char ifi_physical;
    u_char ifi_addrlen;
    u_char ifi_hdrlen;
    u_char ifi_recvquota;
    u_char ifi_xmitquota;
    u_char ifi_unused1;
    u_int32_t ifi_mtu;
    u_int32_t ifi_metric;
    u_int32_t ifi_baudrate;
    u_int32_t ifi_ipackets;
    u_int32_t ifi_ierrors;
    u_int32_t ifi_opackets;
    u_int32_t ifi_oerrors;
    u_int32_t ifi_collisions;
    /* Holds at most 4294967295, just under 4 GiB, so a busy interface can run past it; if_data64
       has the wide counterpart. */
    u_int32_t ifi_ibytes;
    u_int32_t ifi_obytes;
    u_int32_t ifi_imcasts;
    u_int32_t ifi_omcasts;
    u_int32_t ifi_iqdrops;
    u_int32_t ifi_noproto;
    u_int32_t ifi_recvtiming;
    u_int32_t ifi_xmittiming;
    struct timeval32 ifi_lastchange;
    u_int32_t ifi_unused2;
    u_int32_t ifi_hwassist;
    u_int32_t ifi_reserved1;
    u_int32_t ifi_reserved2;
};
/* Packing lowers the record's alignment from 8 to 4 and adds no gaps: 8 + 8 + 12 * 8 + 8 + 8 = 128
   bytes. */
struct if_data64 {
    u_char ifi_type;
    u_char ifi_typelen;
    u_char ifi_physical;
    u_char ifi_addrlen;
    u_char ifi_hdrlen;
    u_char ifi_recvquota;
    u_char ifi_xmitquota;
    u_char ifi_unused1;
    u_int32_t ifi_mtu;
    u_int32_t ifi_metric;
    u_int64_t ifi_baudrate;
    u_int64_t ifi_ipackets;
    u_int64_t ifi_ierrors;
    u_int64_t ifi_opackets;
    u_int64_t ifi_oerrors;
    u_int64_t ifi_collisions;
    u_int64_t ifi_ibytes;
    u_int64_t ifi_obytes;
    u_int64_t ifi_imcasts;
    u_int64_t ifi_omcasts;
    u_int64_t ifi_iqdrops;
    u_int64_t ifi_noproto;
    u_int32_t ifi_recvtiming;
    u_int32_t ifi_xmittiming;
    struct timeval32 ifi_lastchange;
};
#pragma pack()
#endif
