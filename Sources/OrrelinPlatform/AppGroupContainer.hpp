// The application-group container: the per-user directory that the sensor helper and the
// monitor application share, and the groups the running code is entitled to. On macOS both come
// from the code signature and the file manager; on Linux the container is a directory named
// after the group in the user's runtime or cache directory, and there are no entitlements.
#pragma once

#include <sys/types.h>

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

// Creates the container `directory` (and any missing parent) for writing the feed into it. On
// Linux the folders are made private to the user (0700, whatever the umask) and the container
// must then be the user's own folder, not a symbolic link, so that nobody else can plant it; on
// macOS the system made the container and it is private already. Absent on success, else the
// description of the failure.
[[nodiscard]] std::optional<std::string> prepareContainer(const std::filesystem::path& directory);

// Whether a reader may trust the container `directory` and a file in it owned by `fileOwner`:
// on Linux both must be the reading user's own (a container planted in a shared folder is not);
// on macOS the system's container is always trusted.
[[nodiscard]] bool containerIsReadersOwn(const std::filesystem::path& directory);
[[nodiscard]] bool fileIsReadersOwn(uid_t fileOwner);

// The mode of the files written into the container: 0600 on Linux, where the container sits in a
// directory other users can reach; 0644 on macOS, where the container is private and the
// application, another process of the user with a umask of its own, must read them.
[[nodiscard]] mode_t containerFileMode();

}  // namespace orrelin::platform
