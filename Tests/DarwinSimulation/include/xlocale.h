/*
 * macOS's per-locale calls, over Linux's locale objects: Linux's <locale.h> has newlocale,
 * locale_t and the category masks (with values of its own, which the caller only passes back);
 * wcwidth_l is macOS's alone, and the simulation defines it (Simulation/Locale.cpp).
 */
#ifndef ORRELIN_DARWIN_SIMULATION_XLOCALE_H
#define ORRELIN_DARWIN_SIMULATION_XLOCALE_H
#include <locale.h>
#include <wchar.h>
#ifdef __cplusplus
extern "C" {
#endif
int wcwidth_l(wchar_t, locale_t);
#ifdef __cplusplus
}
#endif
#endif
