// The per-user directory where the helper and the monitor meet on Linux: the application-group
// container lives in it, and so does the helper's instance lock, so that every helper that would
// write one feed finds the same lock.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace orrelin::platform {

// `$XDG_RUNTIME_DIR`, else `$XDG_CACHE_HOME`, else `$HOME/.cache`. A variable that is unset,
// empty or not an absolute path is passed over (relative base directories are invalid by the XDG
// rules). So is each of the three folders that exists but is not a directory of this user that
// only its owner can write (a shared folder such as /tmp, see unusableRuntimeDirectory): others
// could plant a feed or hold the lock there. The first time a folder is passed over so in a
// process, one line on standard error says so ("Not using XDG_CACHE_HOME <path>: <why>").
// `$HOME/.cache` is used only when the home folder exists, so a missing home folder is never
// made. Absent when none is usable. Reads the live environment; creates nothing.
[[nodiscard]] std::optional<std::filesystem::path> userRuntimeDirectory();

// Why the existing directory `path` cannot serve as this user's private runtime directory, or
// empty when it can: it must be a directory (a symbolic link to one counts) that keeps the rule
// of a private folder (FolderTrust.hpp): owned by the effective user, writable by its owner
// alone. A directory that does not exist is fine: the
// user's own programs create it privately.
[[nodiscard]] std::string unusableRuntimeDirectory(const std::filesystem::path& path);

// Creates `path` and every missing parent as folders private to the user (mode 0700, whatever
// the umask). Existing folders are left as they are. An existing `path` that is not a folder is
// an error (ENOTDIR).
void createPrivateDirectories(const std::filesystem::path& path, std::error_code& error);

}  // namespace orrelin::platform
