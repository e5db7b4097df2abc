// Linux names the modification time st_mtim.
#include "OrrelinPlatform/Posix/FileTimes.hpp"

namespace orrelin::platform {

std::int64_t modificationNanoseconds(const struct stat& status) {
    return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace orrelin::platform
