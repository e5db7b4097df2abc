// The bridge: its own transports, and the platform's foundation.
#include "SMCShim/Transport/Transport.hpp"

#include <OrrelinPlatform/Posix/RegularFile.hpp>
