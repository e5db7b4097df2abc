#pragma once
#include <OrrelinSensors/SensorsHelper.hpp>
