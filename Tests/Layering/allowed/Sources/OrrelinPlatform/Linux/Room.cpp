// The platform module: its own seams, foundation and system folders, and the system.
#include "OrrelinPlatform/Linux/SystemRoot.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"

#include <vector>
