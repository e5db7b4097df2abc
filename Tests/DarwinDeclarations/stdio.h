/* Declarations for the syntax-only macOS check: <stdio.h> of macOS x86-64. */
#ifndef ORRELIN_DARWIN_STDIO_H
#define ORRELIN_DARWIN_STDIO_H
#include <stddef.h>
#include <stdarg.h>
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Declares buffered C streams, formatted text and a few file operations by name. FILE stays
   incomplete, so callers only hold pointers that come from fopen, fdopen, popen or the three
   standard streams. */
typedef struct __sFILE FILE;
typedef long long fpos_t;
#define EOF (-1)
#define BUFSIZ 1024
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
extern FILE *__stdinp;
extern FILE *__stdoutp;
extern FILE *__stderrp;
/* The standard streams are pointer variables in the C library, and these macros map the portable
   names to them. */
#define stdin __stdinp
#define stdout __stdoutp
#define stderr __stderrp
int printf(const char *, ...);
int fprintf(FILE *, const char *, ...);
/* Returns the length the full text needs, without the terminator: "hello" into 4 bytes stores
   "hel" and returns 5, so a result >= the size means truncation. */
int snprintf(char *, size_t, const char *, ...);
int sprintf(char *, const char *, ...);
int vsnprintf(char *, size_t, const char *, va_list);
int vfprintf(FILE *, const char *, va_list);
int vprintf(const char *, va_list);
int vsprintf(char *, const char *, va_list);
int sscanf(const char *, const char *, ...);
int fputs(const char *, FILE *);
int puts(const char *);
int fputc(int, FILE *);
int putc(int, FILE *);
int putchar(int);
/* Returns int so that EOF (-1) stays distinct from every byte value, 0 to 255. */
int fgetc(FILE *);
int getc(FILE *);
int getchar(void);
int ungetc(int, FILE *);
char *fgets(char *, int, FILE *);
size_t fread(void *, size_t, size_t, FILE *);
size_t fwrite(const void *, size_t, size_t, FILE *);
FILE *fopen(const char *, const char *);
int fclose(FILE *);
int fflush(FILE *);
int fseek(FILE *, long, int);
long ftell(FILE *);
FILE *fdopen(int, const char *);
FILE *freopen(const char *, const char *, FILE *);
int fileno(FILE *);
FILE *popen(const char *, const char *);
/* Streams from popen must be closed here and not with fclose, since this also waits for the
   command and returns its status. */
int pclose(FILE *);
int fseeko(FILE *, off_t, int);
off_t ftello(FILE *);
int feof(FILE *);
int ferror(FILE *);
void perror(const char *);
int remove(const char *);
int rename(const char *, const char *);
int renameat(int, const char *, int, const char *);
#ifdef __cplusplus
}
#endif
#endif
