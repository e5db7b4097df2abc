/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#interfaces. */
#ifndef ORRELIN_DARWIN_NET_IF_DL_H
#define ORRELIN_DARWIN_NET_IF_DL_H
#include <sys/types.h>
struct sockaddr_dl {
    u_char sdl_len;
    u_char sdl_family;
    u_short sdl_index;
    u_char sdl_type;
    u_char sdl_nlen;
    u_char sdl_alen;
    u_char sdl_slen;
    char sdl_data[12];
};
#endif
