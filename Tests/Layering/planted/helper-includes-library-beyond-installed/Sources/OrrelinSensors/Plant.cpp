#include "OrrelinCore/Samplers/CPUSampler.hpp"
