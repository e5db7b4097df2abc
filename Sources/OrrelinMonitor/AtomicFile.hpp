// Replacing a file as a whole, so that a reader that opens it at any moment (node_exporter's
// textfile collector, a script) finds the previous content or the new one, never a part.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin::monitor {

// Why `path` must not be replaced: absent when nothing is there, or a regular file, or a
// symbolic link (the rename replaces the link itself; what it points to is never written).
// Anything else (a directory, a device such as /dev/null, a FIFO, a socket) would be replaced by
// a regular file, or the rename would fail on every frame: then "<path> is a FIFO, not a regular
// file". A path whose folder cannot be looked into is not judged here (absent): the write says
// why it fails. One lstat.
[[nodiscard]] std::optional<std::string> whyNotReplaceable(const std::filesystem::path& path);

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
// between creating and renaming one: regular files of this user named as above, and nothing
// else. A writer of the same target running at the same time would lose its file in flight (its
// next frame writes again), so call it once, before the first write. Returns how many were
// removed; errors are ignored.
std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& path) noexcept;

}  // namespace orrelin::monitor
