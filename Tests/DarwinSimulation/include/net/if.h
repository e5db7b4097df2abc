/* The macOS interface flags and statistics record, instead of Linux's <net/if.h>. */
#include "../../../DarwinDeclarations/net/if.h"
