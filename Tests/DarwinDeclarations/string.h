/* Declarations for the syntax-only macOS check: <string.h> of macOS x86-64. */
#ifndef ORRELIN_DARWIN_STRING_H
#define ORRELIN_DARWIN_STRING_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
void *memchr(const void *, int, size_t);
int memcmp(const void *, const void *, size_t);
void *memcpy(void *, const void *, size_t);
/* The two ranges may overlap here, which memcpy does not allow. */
void *memmove(void *, const void *, size_t);
void *memset(void *, int, size_t);
char *strcat(char *, const char *);
char *strchr(const char *, int);
int strcmp(const char *, const char *);
int strcoll(const char *, const char *);
char *strcpy(char *, const char *);
size_t strcspn(const char *, const char *);
char *strerror(int);
/* This is the POSIX form with an int result; glibc's GNU form returns char *, so code using the
   result as text fails to compile here. */
int strerror_r(int, char *, size_t);
size_t strlen(const char *);
size_t strnlen(const char *, size_t);
char *strncat(char *, const char *, size_t);
int strncmp(const char *, const char *, size_t);
/* Writes no terminator when the source fills the count: "abcd" with 4 copies just the four
   letters. */
char *strncpy(char *, const char *, size_t);
char *strpbrk(const char *, const char *);
char *strrchr(const char *, int);
size_t strspn(const char *, const char *);
char *strstr(const char *, const char *);
char *strtok(char *, const char *);
size_t strxfrm(char *, const char *, size_t);
/* The copy comes from malloc, so the caller must free it. */
char *strdup(const char *);
#ifdef __cplusplus
}
#endif
#endif
