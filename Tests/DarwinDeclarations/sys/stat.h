/* Declarations for the syntax-only macOS check: <sys/stat.h> of macOS x86-64 (64-bit inodes). */
#ifndef ORRELIN_DARWIN_SYS_STAT_H
#define ORRELIN_DARWIN_SYS_STAT_H
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Describes a file's metadata and the calls that read or change it. The stat family fills the
   record by path, by descriptor or relative to a directory, and the S_IS macros then decode the
   file type from st_mode. */
struct stat {
    dev_t st_dev;
    mode_t st_mode;
    unsigned short st_nlink;
    ino_t st_ino;
    uid_t st_uid;
    gid_t st_gid;
    dev_t st_rdev;
    struct timespec st_atimespec;
    struct timespec st_mtimespec;
    struct timespec st_ctimespec;
    struct timespec st_birthtimespec;
    off_t st_size;
    long long st_blocks;
    int st_blksize;
    unsigned int st_flags;
    unsigned int st_gen;
    int st_lspare;
    long long st_qspare[2];
};
/* Maps the POSIX names to the seconds of the timespec fields. As macros they replace these words
   wherever they appear, even in unrelated code. */
#define st_atime st_atimespec.tv_sec
#define st_mtime st_mtimespec.tv_sec
#define st_ctime st_ctimespec.tv_sec
#define S_IFMT 0170000
#define S_IFIFO 0010000
#define S_IFCHR 0020000
#define S_IFDIR 0040000
#define S_IFBLK 0060000
#define S_IFREG 0100000
#define S_IFLNK 0120000
#define S_IFSOCK 0140000
/* The type is a number within the S_IFMT bits, not a set of flags, hence mask and compare: 0100644
   & 0170000 is 0100000, a regular file. Testing bits alone would confuse S_IFBLK (0060000) with
   S_IFDIR (0040000). */
#define S_ISFIFO(m) (((m) & S_IFMT) == S_IFIFO)
#define S_ISCHR(m) (((m) & S_IFMT) == S_IFCHR)
#define S_ISDIR(m) (((m) & S_IFMT) == S_IFDIR)
#define S_ISBLK(m) (((m) & S_IFMT) == S_IFBLK)
#define S_ISREG(m) (((m) & S_IFMT) == S_IFREG)
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#define S_ISSOCK(m) (((m) & S_IFMT) == S_IFSOCK)
/* The permission bits, POSIX values as in Apple's sys/stat.h. */
#define S_IWGRP 0000020
#define S_IWOTH 0000002
#define S_ISVTX 0001000
int stat(const char *, struct stat *);
/* Reports on a symbolic link itself, where stat follows it; S_ISLNK is therefore useful only with
   this kind of lookup. */
int lstat(const char *, struct stat *);
int fstat(int, struct stat *);
int fstatat(int, const char *, struct stat *, int);
int fchmod(int, mode_t);
int chmod(const char *, mode_t);
int mkdir(const char *, mode_t);
int mkfifo(const char *, mode_t);
/* Sets the process-wide mask and returns the old one, so reading it means setting it and putting
   it back. */
mode_t umask(mode_t);
#ifdef __cplusplus
}
#endif
#endif
