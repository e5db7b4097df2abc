/* Declarations for the syntax-only macOS check: <sys/ioctl.h> of macOS, with the terminal's
 * window size request (_IOR('t', 104, struct winsize)). */
#ifndef ORRELIN_DARWIN_SYS_IOCTL_H
#define ORRELIN_DARWIN_SYS_IOCTL_H
#ifdef __cplusplus
extern "C" {
#endif
struct winsize {
    unsigned short ws_row;
    unsigned short ws_col;
    unsigned short ws_xpixel;
    unsigned short ws_ypixel;
};
#define TIOCGWINSZ 0x40087468UL
int ioctl(int, unsigned long, ...);
#ifdef __cplusplus
}
#endif
#endif
