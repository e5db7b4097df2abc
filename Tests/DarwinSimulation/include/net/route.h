/* The macOS routing message values, instead of Linux's <net/route.h> (struct rtentry). */
#include "../../../DarwinDeclarations/net/route.h"
