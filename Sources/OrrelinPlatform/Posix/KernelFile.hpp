// Kernel files that a sampler reads again and again: a sysfs attribute (a sensor's value, a
// battery's charge) or a /proc file (/proc/stat, /proc/meminfo). Each is opened once and then
// re-read in place with pread from offset 0, which makes the kernel produce fresh contents
// without reopening the file or allocating. The kernel builds such a file anew on every read from
// offset 0; a file of many records comes a page or so per read, each read going on from its
// offset. The parsers here are pure so the odd contents a driver can leave behind (nothing,
// garbage, huge numbers) are tested alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/Posix/RegularFile.hpp"

namespace orrelin::platform {

// One kernel file. Move-only; closes its descriptor when destroyed. Not for concurrent use of
// one object from several threads.
class KernelFile {
public:
    enum class Mode { read, readWrite };

    // Opens a regular file at once, through openRegularFile (a FIFO planted in its place is
    // refused without waiting); absent when it cannot be opened or is anything else (a directory
    // left where an attribute should be is no sensor). Does not read it.
    [[nodiscard]] static std::optional<KernelFile> open(const std::filesystem::path& path,
                                                        Mode mode = Mode::read,
                                                        ReadFunction read = nullptr);

    // Remembers the path; opens nothing yet. readWhole opens the file on first use, and again
    // after a failed open. The buffer readWhole keeps starts at `initialCapacity` bytes.
    explicit KernelFile(std::filesystem::path path, std::size_t initialCapacity = 4096);

    KernelFile(KernelFile&& other) noexcept = default;
    KernelFile& operator=(KernelFile&& other) noexcept = default;
    KernelFile(const KernelFile&) = delete;
    KernelFile& operator=(const KernelFile&) = delete;
    ~KernelFile() = default;

    // The file's whole current contents, valid until the next call; absent when the file cannot
    // be opened or read. Reads on from where each read ended until one gives nothing, since a
    // /proc file of many records hands out about a page per read; the buffer doubles when it
    // fills, up to a limit of 16 MiB beyond which the file (one that keeps growing while it is
    // read, say) is taken as unreadable. Allocates only while the buffer grows.
    [[nodiscard]] std::optional<std::string_view> readWhole();

    // On an open file (one that open returned), reads the current contents from offset 0 into
    // buffer: the number of bytes read, or absent on any read error (ENODEV once the device is
    // gone). Never allocates.
    [[nodiscard]] std::optional<std::size_t> readInto(std::span<char> buffer) const;

    // The attribute's integer value (see parseSysfsInteger); absent when the read fails or the
    // contents are not such an integer. Never allocates.
    [[nodiscard]] std::optional<std::int64_t> readInteger() const;

    // Writes text at offset 0 as one write; false unless all of it was accepted.
    [[nodiscard]] bool write(std::string_view text) const;

private:
    KernelFile(FileDescriptor descriptor, ReadFunction read);

    FileDescriptor descriptor_;
    ReadFunction read_ = nullptr;
    std::filesystem::path path_;
    std::vector<char> buffer_;
};

// The decimal integer that hwmon attributes hold ("45000\n"): an optional minus sign and digits,
// optionally followed by one newline. Absent for empty text, anything else, or a value beyond
// the signed 32-bit range: no sensor reports that much, so such a number is garbage.
[[nodiscard]] std::optional<std::int64_t> parseSysfsInteger(std::string_view text);

// N of an attribute file named "<stem>N<suffix>" ("temp12_input" with "temp" and "_input" gives
// 12), or absent for any other name.
[[nodiscard]] std::optional<unsigned long> attributeNumber(std::string_view file,
                                                           std::string_view stem,
                                                           std::string_view suffix);

// The whole contents of a small attribute with one trailing newline removed, for discovery
// (names, labels); absent when it cannot be read. Allocates.
[[nodiscard]] std::optional<std::string> readAttribute(const std::filesystem::path& path);

}  // namespace orrelin::platform
