// The times that stat(2) reports for a file, in one form on every system (each names the fields
// differently).
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace orrelin::platform {

// The file's last modification time in nanoseconds since the epoch. Never fails.
[[nodiscard]] std::int64_t modificationNanoseconds(const struct stat& status);

}  // namespace orrelin::platform
