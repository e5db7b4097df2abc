// What the feed store's tests expect of macOS: a folder that takes no new file, not even from
// root (the read-only system volume's root), and the mode of a feed file, which the sandboxed
// monitor application of the same group reads.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace orrelin::testing {

inline const std::filesystem::path unwritableDirectory = "/";
inline constexpr mode_t feedFileMode = 0644;

}  // namespace orrelin::testing
