#include "OrrelinSensors/Bundle.hpp"
