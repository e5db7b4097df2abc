/* Declarations for the syntax-only macOS check: <assert.h>. */
#ifdef __cplusplus
extern "C" {
#endif
/* Without an include guard, each inclusion redefines assert according to whether NDEBUG is defined
   at that point. */
void __assert_rtn(const char *, const char *, int, const char *) __attribute__((__noreturn__));
#ifdef __cplusplus
}
#endif
#undef assert
#ifdef NDEBUG
#define assert(e) ((void)0)
#else
#define assert(e) \
    (__builtin_expect(!(e), 0) ? __assert_rtn(__func__, __FILE__, __LINE__, #e) : (void)0)
#endif
