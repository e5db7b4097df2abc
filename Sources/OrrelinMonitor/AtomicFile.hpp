// Replacing a file as a whole, so that a reader that opens it at any moment (node_exporter's
// textfile collector, a script) finds the previous content or the new one, never a part.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrrelinPlatform/Posix/AtomicReplace.hpp"
#include "OrrelinPlatform/Posix/FolderTrust.hpp"

namespace orrelin::monitor {

// Why `path` must not be replaced (a directory, a device, a FIFO, a socket), or absent; see
// platform::whyNotReplaceable.
using platform::whyNotReplaceable;

// Writes `contents` to a new temporary file in the directory of `path` and renames it over
// `path`. The temporary file's name is "." + the file's name + "." + six letters or digits, so it
// begins with "." and does not end in ".prom" and the textfile collector never reads it; it is
// created exclusively with mode 0644 (no link or existing file is followed) and removed again on
// any failure, leaving the previous file untouched. A target that whyNotReplaceable refuses is
// refused here too, before the rename. Returns absent on success, else one line that names
// `path` and the reason ("cannot write /x/orrelin.prom: cannot create a temporary file in /x:
// Permission denied"). Not flushed to disk: the next frame rewrites the file anyway.
[[nodiscard]] std::optional<std::string> replaceFile(const std::filesystem::path& path,
                                                     std::string_view contents);

// A file replaced frame after frame, with its folder opened once: every later step happens in
// that folder, whatever becomes of the path (a folder on it swapped for a symbolic link).
struct TargetFile {
    std::shared_ptr<const platform::FileDescriptor> folder;
    std::filesystem::path path;  // as given, for messages and the file's name
};

// The rule for the folder a file is published in: owned by root or the effective user, and
// writable by nobody else but its group (a textfile folder shared with the collector's group)
// or, when it is sticky, everyone (as /tmp, where nobody else may rename or remove our file).
inline constexpr platform::FolderRule publishingFolder{
    .rootMayOwn = true, .groupMayWrite = true, .stickyMayBeShared = true};

// Opens the folder of `path` once (see platform::openTrustedFolder with publishingFolder): the
// target, or the one line that says why its folder is refused ("/x cannot be written safely:
// others can write to it"), cannot be opened, or cannot be written by this process ("cannot
// write in /x: Permission denied").
[[nodiscard]] std::variant<TargetFile, std::string> openTarget(const std::filesystem::path& path);

// replaceFile in the target's open folder.
[[nodiscard]] std::optional<std::string> replaceFile(const TargetFile& target,
                                                     std::string_view contents);

// Removes the temporary files that replaceFile left next to `path` when its process was killed
// between creating and renaming one (regular files of this user named as above, nothing else);
// call it once, before the first write. See platform::removeLeftoverTemporaryFiles.
using platform::removeLeftoverTemporaryFiles;

}  // namespace orrelin::monitor
