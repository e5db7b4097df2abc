#include "SMCShim/Transport/Transport.hpp"
