/* The macOS socket address (8-bit family, AF_LINK), instead of Linux's. */
#include "../../../DarwinDeclarations/sys/socket.h"
