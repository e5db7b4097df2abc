// Replacing a file as a whole, so that a reader that opens it at any moment (node_exporter's
// textfile collector, a script) finds the previous content or the new one, never a part.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinPlatform/Posix/AtomicReplace.hpp"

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

// Removes the temporary files that replaceFile left next to `path` when its process was killed
// between creating and renaming one (regular files of this user named as above, nothing else);
// call it once, before the first write. See platform::removeLeftoverTemporaryFiles.
using platform::removeLeftoverTemporaryFiles;

}  // namespace orrelin::monitor
