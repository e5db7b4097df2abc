// Replacing a file as a whole, so that a reader that opens it at any moment (node_exporter's
// textfile collector, a script) finds the previous content or the new one, never a part.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin::monitor {

// Writes `contents` to a new temporary file in the directory of `path` and renames it over
// `path`. The temporary file's name begins with "." and does not end in ".prom", so the textfile
// collector never reads it; it is created exclusively with mode 0644 (no link or existing file is
// followed) and removed again on any failure, leaving the previous file untouched. Returns absent
// on success, else the reason in a few words ("cannot create a file in /x: Permission denied").
// The directory must exist. Not flushed to disk: the next frame rewrites the file anyway.
[[nodiscard]] std::optional<std::string> replaceFile(const std::filesystem::path& path,
                                                     std::string_view contents);

}  // namespace orrelin::monitor
