/* Declarations for the syntax-only macOS check: <poll.h> of macOS. */
#ifndef ORRELIN_DARWIN_POLL_H
#define ORRELIN_DARWIN_POLL_H
#ifdef __cplusplus
extern "C" {
#endif
#define POLLIN 0x0001
#define POLLPRI 0x0002
#define POLLOUT 0x0004
#define POLLERR 0x0008
#define POLLHUP 0x0010
#define POLLNVAL 0x0020
typedef unsigned int nfds_t;
struct pollfd {
    int fd;
    short events;
    short revents;
};
int poll(struct pollfd *, nfds_t, int);
#ifdef __cplusplus
}
#endif
#endif
