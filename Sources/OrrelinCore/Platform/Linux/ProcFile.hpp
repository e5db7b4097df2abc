// A kernel file that a sampler reads again and again (/proc/stat, /proc/meminfo, /proc/swaps):
// opened once, then re-read whole with pread at offset 0 into a buffer kept between calls, so
// that a steady-state read neither opens a file nor allocates. The kernel builds such a file
// anew on every read from offset 0, so one pread into a large enough buffer is one consistent
// snapshot of it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "SMCShim/Transport/SysfsFile.hpp"

namespace orrelin::platform::detail {

// Not for concurrent use of one object.
class ProcFile {
public:
    // Remembers the path; opens nothing yet.
    explicit ProcFile(std::filesystem::path path, std::size_t initialCapacity = 4096);

    // The file's whole current contents, valid until the next call; absent when the file cannot
    // be opened or read. Opens the file on first use (and again after a failed open). When a
    // read fills the buffer, the buffer doubles and the file is read again from the start, up to
    // a limit of 16 MiB beyond which the file is taken as unreadable.
    [[nodiscard]] std::optional<std::string_view> read();

private:
    std::filesystem::path path_;
    std::optional<smc::SysfsFile> file_;
    std::vector<char> buffer_;
};

}  // namespace orrelin::platform::detail
