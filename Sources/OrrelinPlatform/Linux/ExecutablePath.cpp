// Linux: the kernel keeps the executable's resolved path as the /proc/self/exe link (proc(5)).
#include "OrrelinPlatform/ExecutablePath.hpp"

#include <system_error>

namespace orrelin::platform {

std::optional<std::filesystem::path> executablePath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return self;
}

}  // namespace orrelin::platform
