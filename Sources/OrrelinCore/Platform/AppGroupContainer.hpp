// The application-group container: the per-user directory that the sensor helper and the
// monitor application share, and the groups the running code is entitled to. On macOS both come
// from the code signature and the file manager; on Linux the container is a directory named
// after the group in the user's runtime or cache directory, and there are no entitlements.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrelin::platform {

// The application groups named in the running code's signature, in signature order; empty when
// the code is unsigned or carries no such entitlement, and always empty on Linux, which has no
// code signatures. Never fails.
[[nodiscard]] std::vector<std::string> entitledAppGroups();

// The container directory of `group`: `$XDG_RUNTIME_DIR/<group>`, else `$XDG_CACHE_HOME/<group>`,
// else `$HOME/.cache/<group>`. A variable that is unset, empty or not an absolute path is passed
// over (relative base directories are invalid by the XDG rules). Absent when none of them is
// usable, or when `group` is not a single plain path component (empty, ".", "..", or containing
// '/' or NUL), so that no group can name a directory outside its base. Reads the live
// environment on every call; creates nothing.
[[nodiscard]] std::optional<std::filesystem::path> appGroupContainer(std::string_view group);

}  // namespace orrelin::platform
