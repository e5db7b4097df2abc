// Which folders a program may trust with what it writes: the one copy of the rules, for the
// helper's runtime and cache folders and for the monitor's Prometheus folder. A folder is
// trusted when nobody but its owner, root and (where the rule allows it) its group can change
// its entries; a path is trusted when no other user can swap one of its folders for another
// (or for a symbolic link) on the way to it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <variant>

#include "OrrelinPlatform/Posix/FileDescriptor.hpp"

namespace orrelin::platform {

// What a folder's owner and permission bits must be.
struct FolderRule {
    // Owned by root rather than the effective user is fine too (a system folder that root
    // hands out, such as /var/lib/prometheus/node-exporter).
    bool rootMayOwn = false;
    // Writable by its group too (a textfile folder shared with the prometheus group): that
    // group was chosen by the owner, root or this user.
    bool groupMayWrite = false;
    // Writable by everyone when it is sticky (as /tmp), so that nobody but an entry's owner
    // can rename or remove it.
    bool stickyMayBeShared = false;
};

// The rule of a private folder: this user's own, writable by nobody else (the helper's runtime
// and cache folders).
inline constexpr FolderRule privateFolder{};

// Why a folder of status `status` breaks `rule`, in a few words ("it belongs to another user",
// "others can write to it"), or empty when it keeps it; "it is not a folder" for anything else.
[[nodiscard]] std::string whyUntrusted(const struct stat& status, FolderRule rule);

// Why the folder at `path` (not followed when it is a symbolic link) breaks the rule of a private
// folder, or empty when it keeps it: "it cannot be examined", "it is a symbolic link", or
// whyUntrusted's words for privateFolder. For a folder the process made itself or found in a
// place it trusts, where a planted link or a folder others can write would take what it writes
// elsewhere.
[[nodiscard]] std::string whyNotPrivateFolder(const std::filesystem::path& path);

// Someone other than root and the effective user can add, rename or remove the entry `entry`
// of the folder `folder`: the folder belongs to another user, or another user or a group can
// write to it and it is not sticky, or it is sticky and the entry belongs to another user.
[[nodiscard]] bool othersCanChange(const struct stat& folder, const struct stat& entry);

// Why this process cannot add entries to the open folder `folder` (its effective user and
// groups have no write and search permission there), as strerror words ("Permission denied"),
// or empty when it can. Asked once before a run that will write there, so that a folder nobody
// can mend by waiting is refused at the start rather than on every frame.
[[nodiscard]] std::string whyNotWritable(int folder);

// A folder opened for writing in it by descriptor, or why it may not be.
using OpenedFolder = std::variant<FileDescriptor, std::string>;

// Opens the folder at `path` (relative paths from the working folder) so that everything done
// in it afterwards is done relative to this descriptor (openat, renameat, unlinkat), wherever
// its path leads later. The path is walked one folder at a time from "/" (or the working
// folder): a symbolic link on the way is followed only where no other user could have put it
// there (its folder is trusted, see othersCanChange); in a folder that another user can change,
// a link is refused, so a swap of a folder for a link cannot lead the walk elsewhere. The folder
// reached must keep `rule`. On refusal, one line naming the path and why ("/x is not a folder
// only root or you can change: others can write to it"). At most 40 links are followed.
[[nodiscard]] OpenedFolder openTrustedFolder(const std::filesystem::path& path, FolderRule rule);

}  // namespace orrelin::platform
