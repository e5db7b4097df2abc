// The per-user directory where the helper and the monitor meet on Linux: the application-group
// container lives in it, and so does the helper's instance lock, so that every helper that would
// write one feed finds the same lock.
#pragma once

#include <filesystem>
#include <optional>

namespace orrelin::platform::detail {

// `$XDG_RUNTIME_DIR`, else `$XDG_CACHE_HOME`, else `$HOME/.cache`. A variable that is unset,
// empty or not an absolute path is passed over (relative base directories are invalid by the XDG
// rules). Absent when none is usable. Reads the live environment; creates nothing.
[[nodiscard]] std::optional<std::filesystem::path> userRuntimeDirectory();

}  // namespace orrelin::platform::detail
