#include "OrrelinPlatform/Posix/Utf8.hpp"
