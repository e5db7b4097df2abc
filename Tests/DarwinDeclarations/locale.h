/* Declarations for the syntax-only macOS check: <locale.h>. */
#ifndef ORRELIN_DARWIN_LOCALE_H
#define ORRELIN_DARWIN_LOCALE_H
#ifdef __cplusplus
extern "C" {
#endif
/* Gives the C locale interface: setlocale picks a locale for one LC_ category, or for the whole
   set through LC_ALL, and localeconv returns an lconv record saying how numbers and money are
   written. */
struct lconv {
    char *decimal_point; char *thousands_sep; char *grouping; char *int_curr_symbol;
    char *currency_symbol; char *mon_decimal_point; char *mon_thousands_sep; char *mon_grouping;
    char *positive_sign; char *negative_sign; char int_frac_digits; char frac_digits;
    char p_cs_precedes; char p_sep_by_space; char n_cs_precedes; char n_sep_by_space;
    char p_sign_posn; char n_sign_posn; char int_p_cs_precedes; char int_n_cs_precedes;
    char int_p_sep_by_space; char int_n_sep_by_space; char int_p_sign_posn; char int_n_sign_posn;
};
#define LC_ALL 0
#define LC_COLLATE 1
#define LC_CTYPE 2
#define LC_MONETARY 3
#define LC_NUMERIC 4
#define LC_TIME 5
#define LC_MESSAGES 6
char *setlocale(int, const char *);
/* The record belongs to the C library: callers must not change or free it, and a later setlocale
   or localeconv call may overwrite it. */
struct lconv *localeconv(void);
#ifdef __cplusplus
}
#endif
#endif
