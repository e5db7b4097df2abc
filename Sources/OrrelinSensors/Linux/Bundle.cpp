#include "OrrelinSensors/Bundle.hpp"

#include <string_view>

#include "OrrelinSensors/Linux/ApplicationSystem.hpp"

// The build defines both; a build that does not has neither an identifier nor a version.
#ifndef ORRELIN_HELPER_IDENTIFIER
#define ORRELIN_HELPER_IDENTIFIER ""
#endif
#ifndef ORRELIN_HELPER_VERSION
#define ORRELIN_HELPER_VERSION ""
#endif

namespace orrelin {
namespace {

std::optional<std::string> setting(std::string_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

Bundle mainBundle() {
    Bundle bundle;
    bundle.identifier = setting(ORRELIN_HELPER_IDENTIFIER);
    bundle.shortVersion = setting(ORRELIN_HELPER_VERSION);
    bundle.executable = sensors::executablePath();
    bundle.path = bundle.executable.parent_path();
    return bundle;
}

}  // namespace orrelin
