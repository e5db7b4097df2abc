/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#interfaces (no union
 * for the destination address, unlike Linux). */
#ifndef ORRELIN_DARWIN_IFADDRS_H
#define ORRELIN_DARWIN_IFADDRS_H
#ifdef __cplusplus
extern "C" {
#endif
struct ifaddrs {
    struct ifaddrs *ifa_next;
    char *ifa_name;
    unsigned int ifa_flags;
    struct sockaddr *ifa_addr;
    struct sockaddr *ifa_netmask;
    struct sockaddr *ifa_dstaddr;
    void *ifa_data;
};
#ifndef ifa_broadaddr
#define ifa_broadaddr ifa_dstaddr
#endif
int getifaddrs(struct ifaddrs **);
void freeifaddrs(struct ifaddrs *);
#ifdef __cplusplus
}
#endif
#endif
