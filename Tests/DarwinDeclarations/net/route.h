/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#interfaces: the
 * routing messages' types and address bits. */
#ifndef ORRELIN_DARWIN_NET_ROUTE_H
#define ORRELIN_DARWIN_NET_ROUTE_H
#include <sys/types.h>
#define RTM_VERSION 5
#define RTM_NEWADDR 0xc
#define RTM_IFINFO 0xe
#define RTM_NEWMADDR 0xf
#define RTM_IFINFO2 0x12
#define RTM_NEWMADDR2 0x13
#define RTA_DST 0x1
#define RTA_GATEWAY 0x2
#define RTA_NETMASK 0x4
#define RTA_GENMASK 0x8
#define RTA_IFP 0x10
#define RTA_IFA 0x20
#define RTA_AUTHOR 0x40
#define RTA_BRD 0x80
#endif
