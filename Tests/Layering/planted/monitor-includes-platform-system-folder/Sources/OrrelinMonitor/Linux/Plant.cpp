#include "OrrelinPlatform/Linux/SystemRoot.hpp"
