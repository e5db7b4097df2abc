#include <OrrelinCore/internal/SystemSamplerPlatform.hpp>
