// macOS: dyld hands out the path the executable was started by (dyld(3)), which may pass through
// symbolic links and "..", so it is resolved here to match what the other systems give.
#include "OrrelinPlatform/ExecutablePath.hpp"

#include <mach-o/dyld.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace orrelin::platform {

std::optional<std::filesystem::path> executablePath() {
    // Long enough for nearly every path; when it is not, dyld fails and says how long the path is
    // (dyld(3)), and a second call gets a buffer of that size.
    std::string buffer(1024, '\0');
    auto size = static_cast<std::uint32_t>(buffer.size());
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
        buffer.assign(size, '\0');
        if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
            return std::nullopt;
        }
    }
    buffer.resize(std::strlen(buffer.c_str()));
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(buffer, error);
    if (error) {
        return std::nullopt;
    }
    return resolved;
}

}  // namespace orrelin::platform
