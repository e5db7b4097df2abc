// The C interface as the Swift package's system library sees it; pkg-config's flags find it.
#include <orrelin.h>
