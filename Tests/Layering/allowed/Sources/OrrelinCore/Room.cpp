// The library: all of itself, the bridge's header and the platform's seams.
#include "OrrelinCore/internal/CounterHistory.hpp"
#include "OrrelinPlatform/Clock.hpp"
#include "SMCShim/SMCShim.h"
