// What the feed store's tests expect of Linux: a folder that takes no new file, not even from
// root (a kernel file system), and the mode of a feed file, which only this user's programs may
// read (the container is the user's private runtime directory).
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace orrelin::testing {

inline const std::filesystem::path unwritableDirectory = "/proc";
inline constexpr mode_t feedFileMode = 0600;

}  // namespace orrelin::testing
