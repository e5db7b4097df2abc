/* The C interface: its own header and the installed ones. */
#include "OrrelinC/orrelin.h"
#include <OrrelinCore/SystemSampler.hpp>
