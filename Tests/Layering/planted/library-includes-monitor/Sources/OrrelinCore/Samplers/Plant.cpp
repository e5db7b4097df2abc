#include "OrrelinMonitor/TextView.hpp"
