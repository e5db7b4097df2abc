// Replacing a file as a whole, so that a reader that opens it by name at any moment finds the
// previous contents or the new ones, never a part: a temporary file beside the target, written
// in full, then renamed over it. The one copy of this rule for every file the programs publish
// (the sensor feed, a Prometheus text file, an autostart entry).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin::platform {

struct ReplaceOptions {
    // The new file's mode, exactly, whatever the umask (0600 for what is the user's alone).
    mode_t mode = 0600;
    // Refuse, just before the rename, a target that whyNotReplaceable refuses: a FIFO or a
    // device put in the file's place since the caller last looked would otherwise be replaced.
    bool refuseSpecialTarget = false;
};

// Why a replacement failed. The temporary file is gone and the target is as it was.
struct ReplaceError {
    enum class Step {
        createTemporary,  // `where` is the folder; mkostemp's errno
        setMode,          // `where` is the temporary file
        write,            // `where` is the temporary file; write's or close's errno
        refusedTarget,    // `refusal` says why (whyNotReplaceable); no errno
        rename,           // `where` is the temporary file
    };

    Step step;
    int error = 0;
    std::filesystem::path where;
    std::string refusal;
};

// Why a replacement failed, in the words every program prints: the step ("cannot create a
// temporary file", "cannot set the file's mode", "cannot write the file", "cannot replace the
// file"), then ": " and the system's words for the errno. With `namingWhere`, the step names the
// folder or temporary file it failed on instead ("cannot create a temporary file in /x",
// "cannot set the mode of /x/.f.abc123", "cannot write /x/.f.abc123", "cannot rename
// /x/.f.abc123"), for a line that is read by whoever can look there. A refused target's refusal
// is the text as it is.
[[nodiscard]] std::string describeReplaceError(const ReplaceError& failure, bool namingWhere);

// Writes `contents` to a new temporary file in the folder open as `folder` and renames it over
// the entry named as `target`'s last component there; `target`'s full path only names things in
// errors. Every step is relative to `folder` (openat, fstatat without following links,
// renameat, unlinkat), so a folder on the path swapped for a link meanwhile changes nothing.
// The temporary file's name is "." + the target's name + "." + six letters or digits: hidden,
// in the same file system (the rename stays atomic), and never the name of a file that a reader
// globbing for "*.prom" or "*.json" picks up. It is created exclusively (O_CREAT|O_EXCL|
// O_NOFOLLOW, so no link or existing file is followed) with O_CLOEXEC, and removed again on any
// failure. Not flushed to disk. Absent on success.
[[nodiscard]] std::optional<ReplaceError> replaceFileAtomically(int folder,
                                                                const std::filesystem::path& target,
                                                                std::string_view contents,
                                                                ReplaceOptions options = {});
// The same in the folder of `target`, opened for this one replacement.
[[nodiscard]] std::optional<ReplaceError> replaceFileAtomically(const std::filesystem::path& target,
                                                                std::string_view contents,
                                                                ReplaceOptions options = {});

// Why `path` must not be replaced: absent when nothing is there, or a regular file, or a
// symbolic link (the rename replaces the link itself; what it points to is never written).
// Anything else (a directory, a device such as /dev/null, a FIFO, a socket) would be replaced by
// a regular file, or the rename would fail every time: then "<path> is a FIFO, not a regular
// file". A path whose folder cannot be looked into is not judged here (absent): the write says
// why it fails. One lstat.
[[nodiscard]] std::optional<std::string> whyNotReplaceable(const std::filesystem::path& path);
// The same for the entry named as `path`'s last component in the folder open as `folder`.
[[nodiscard]] std::optional<std::string> whyNotReplaceable(int folder,
                                                           const std::filesystem::path& path);

// Removes the temporary files that replaceFileAtomically left beside `target` when its process
// was killed between creating and renaming one: regular files (not links) of this user named as
// above, and nothing else, whatever its name; a shared folder holds other writers' files. A
// writer of the same target running at the same time would lose its file in flight, so call it
// once, before the first write. Returns how many were removed; errors are ignored.
std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& target) noexcept;
// The same in the folder open as `folder`, and in no other.
std::size_t removeLeftoverTemporaryFiles(int folder, const std::filesystem::path& target) noexcept;

}  // namespace orrelin::platform
