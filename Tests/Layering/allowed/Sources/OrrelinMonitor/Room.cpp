// The monitor: the installed headers and the platform's seams.
#include <OrrelinCore/SystemSnapshot.hpp>

#include "OrrelinMonitor/TextView.hpp"
#include "OrrelinPlatform/DisplayWidth.hpp"
