/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#page-size (sysconf
 * with the Darwin value of _SC_PAGESIZE), with the POSIX calls the portable sources use. */
#ifndef ORRELIN_DARWIN_UNISTD_H
#define ORRELIN_DARWIN_UNISTD_H
#include <stddef.h>
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#define _SC_PAGESIZE 29
#define _SC_PAGE_SIZE _SC_PAGESIZE
/* Darwin values, unverified (glibc numbers them 84 and 85). */
#define _SC_NPROCESSORS_ONLN 58
#define _SC_PHYS_PAGES 200
long sysconf(int);
pid_t getpid(void);
uid_t getuid(void);
uid_t geteuid(void);
ssize_t read(int, void *, size_t);
ssize_t write(int, const void *, size_t);
ssize_t pread(int, void *, size_t, off_t);
ssize_t pwrite(int, const void *, size_t, off_t);
#ifndef SEEK_CUR
#define SEEK_CUR 1
#endif
off_t lseek(int, off_t, int);
int ftruncate(int, off_t);
int close(int);
void _exit(int) __attribute__((__noreturn__));
pid_t fork(void);
int setpgid(pid_t, pid_t);
unsigned int alarm(unsigned int);
int unlink(const char *);
int unlinkat(int, const char *, int);
#define X_OK (1 << 0)
#define W_OK (1 << 1)
int faccessat(int, const char *, int, int);
ssize_t readlinkat(int, const char *, char *, size_t);
int fsync(int);
int rmdir(const char *);
int chdir(const char *);
char *getcwd(char *, size_t);
int mkstemp(char *);
char *mkdtemp(char *);
int mkostemp(char *, int);
int rename(const char *, const char *);
int kill(pid_t, int);
int pipe(int[2]);
int isatty(int);
pid_t getpgrp(void);
#ifdef __cplusplus
}
#endif
#endif
