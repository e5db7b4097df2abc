/* The macOS interface address record (no union), instead of Linux's. */
#include "../../DarwinDeclarations/ifaddrs.h"
