/*
 * Lets an environment variable replace "/" as the root directory.
 */
#include "OrrelinPlatform/SystemRoot.hpp"

#include "OrrelinPlatform/Posix/Environment.hpp"

namespace orrelin::platform {

std::filesystem::path systemRoot() {
    if (auto value = environmentValue(systemRootVariable)) {
        std::filesystem::path path(*value);
        // A relative or empty value falls back to "/", so the working directory never matters.
        if (path.is_absolute()) {
            return path;
        }
    }
    return "/";
}

}  // namespace orrelin::platform
