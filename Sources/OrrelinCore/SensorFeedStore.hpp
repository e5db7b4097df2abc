// Where the sensor feed file lives and how it is written, read and judged fresh. The helper
// writes "sensors.json" into the application-group container it shares with the monitor
// application; the application reads it. The file is the only channel between the two: the
// writer replaces it atomically, the reader never locks it, and freshness is judged from the
// timestamp inside.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/SensorFeed.hpp"

namespace orrelin::SensorFeedStore {

// The group used when the process is entitled to none (always so on Linux).
inline constexpr std::string_view defaultGroupIdentifier = "group.kelbo.orrelin";

// The feed file's name at the top of the container.
inline constexpr std::string_view fileName = "sensors.json";

// A feed this old or older is stale (seconds, as a 64-bit float duration).
inline constexpr std::chrono::duration<double> staleAfter{15.0};

// The largest file read accepts. A feed is about 1.5 KB; a larger file is not a feed, and the
// cap keeps a stray huge file from being read into memory.
inline constexpr std::size_t maximumFileSize = std::size_t{1} << 20;

// The application group shared with the monitor application: the first group the process is
// entitled to, else defaultGroupIdentifier. Worked out on first use and fixed for the life of
// the process; safe when several threads use it first at once.
[[nodiscard]] const std::string& groupIdentifier();

// The feed file: fileName directly inside the container of groupIdentifier(). Absent when the
// platform has no container for the group (on Linux: none of $XDG_RUNTIME_DIR, $XDG_CACHE_HOME,
// $HOME is usable). Computed anew on every call from the live environment; creates nothing.
[[nodiscard]] std::optional<std::filesystem::path> url();

// Writes the feed to `path`, replacing any file there atomically: a reader sees the previous
// document or the new one, never a mix. Creates the directory holding the file (with missing
// parents; on Linux as folders private to the user, mode 0700 whatever the umask, and the
// directory must then be the user's own folder, not a symbolic link) first, then encodes the
// feed, then writes a temporary file next to the target (created exclusively, so no existing
// file or symbolic link is followed; mode 0600 on Linux, 0644 in the system's private container
// on macOS) and renames it over the target.
// Throws SensorFeedEncodingError when the feed has no JSON form, and std::runtime_error for a
// file-system failure; what() is a plain description without the path ("cannot create the
// directory: Not a directory"), meant to follow "Could not write <path>: ". On failure the
// previous file is left as it was and no temporary file remains.
// The file is not flushed to disk (no fsync): it lives in a per-user runtime directory,
// is rewritten every few seconds, and a reader only needs the atomic replacement; forcing a
// disk flush on every tick would cost far more than a lost sample is worth. Any thread.
void write(const SensorFeed& feed, const std::filesystem::path& path);

// Removes the temporary files that writes to `path` left next to it when their process was
// killed between creating and renaming them (a write that fails otherwise removes its own).
// Only the one writer of the feed may call it, before it writes: a temporary file of a write in
// progress elsewhere would go too. Returns how many were removed; errors are ignored (a file
// that cannot be removed now is tried again at the next start). Main thread of the helper.
std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& path) noexcept;

// The feed in the file at `path`, or absent when the file is missing, unreadable, not a regular
// file, (on Linux) not owned by the reading user or in a folder that is not the user's own,
// larger than maximumFileSize, not a readable document (see decodeSensorFeed), or of a
// format other than SensorFeed::currentFormat. The kinds of absence are not told apart. One
// whole-file read and one decoding; never throws; any thread.
[[nodiscard]] std::optional<SensorFeed> read(const std::filesystem::path& path) noexcept;

// True when the feed is younger than staleAfter at `now`: exactly 15 s old is stale, and a
// timestamp in the future (negative age) is fresh.
[[nodiscard]] bool isFresh(const SensorFeed& feed, Date now);

}  // namespace orrelin::SensorFeedStore
