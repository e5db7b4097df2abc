#include "OrrelinCore/SystemSampler.hpp"
