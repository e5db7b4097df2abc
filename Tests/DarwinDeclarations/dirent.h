/* Declarations for the syntax-only macOS check: <dirent.h> of macOS x86-64 (64-bit inodes, the
 * layout of xnu bsd/sys/dirent.h under __DARWIN_64_BIT_INO_T). Only what the portable sources use. */
#ifndef ORRELIN_DARWIN_DIRENT_H
#define ORRELIN_DARWIN_DIRENT_H
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
struct dirent {
    unsigned long long d_ino;
    unsigned long long d_seekoff;
    unsigned short d_reclen;
    unsigned short d_namlen;
    unsigned char d_type;
    char d_name[1024];
};
typedef struct __orrelin_dir DIR;
DIR *fdopendir(int);
struct dirent *readdir(DIR *);
void rewinddir(DIR *);
int closedir(DIR *);
#ifdef __cplusplus
}
#endif
#endif
