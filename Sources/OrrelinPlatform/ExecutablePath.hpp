// Where the running program's own executable lies, as the operating system records it. The
// monitor needs it to find the sensor helper built or installed beside it, the helper to name
// itself in its bundle and its login item. Each system answers in
// its own way, so this one declaration has one definition per system (Linux/ and Darwin/), and
// the build compiles the one for the system it targets.
#pragma once

#include <filesystem>
#include <optional>

namespace orrelin::platform {

// The absolute path of this process's executable, symbolic links resolved; absent when the system
// does not say (on Linux, without /proc mounted) or the path no longer resolves. Never throws;
// may be called from any thread.
[[nodiscard]] std::optional<std::filesystem::path> executablePath();

}  // namespace orrelin::platform
