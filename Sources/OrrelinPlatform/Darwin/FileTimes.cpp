// macOS names the modification time st_mtimespec.
#include "OrrelinPlatform/Posix/FileTimes.hpp"

namespace orrelin::platform {

std::int64_t modificationNanoseconds(const struct stat& status) {
    return std::int64_t{status.st_mtimespec.tv_sec} * 1'000'000'000 + status.st_mtimespec.tv_nsec;
}

}  // namespace orrelin::platform
