/* Declarations for the syntax-only macOS check: <termios.h> of macOS x86-64 (the flag words and
 * speeds as unsigned long, 20 control characters), as far as the monitor reads a key at a time. */
#ifndef ORRELIN_DARWIN_TERMIOS_H
#define ORRELIN_DARWIN_TERMIOS_H
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef unsigned long tcflag_t;
typedef unsigned char cc_t;
typedef unsigned long speed_t;
#define NCCS 20
struct termios {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_cc[NCCS];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
#define ECHO 0x00000008
#define ECHOCTL 0x00000040
#define ICANON 0x00000100
#define VMIN 16
#define VTIME 17
#define TCSANOW 0
int tcgetattr(int, struct termios *);
int tcsetattr(int, int, const struct termios *);
pid_t tcgetpgrp(int);
#ifdef __cplusplus
}
#endif
#endif
