// Reading sysfs attributes the way a sampler polls them: each attribute is opened once when its
// sensor is discovered and then re-read in place with pread at offset 0, which makes the kernel
// produce a fresh value without reopening the file or allocating. The parsers here are pure so
// the odd contents a driver can leave behind (nothing, garbage, huge numbers) are tested alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orrelin::smc {

// Has the shape of pread(2); tests pass their own to make reads fail the way a removed device
// does (ENODEV) while the file stays open.
using ReadFunction = ssize_t (*)(int fd, void* buffer, std::size_t size, off_t offset);

// One open sysfs attribute. Move-only; closes its descriptor when destroyed. Not for concurrent
// use of one object from several threads.
class SysfsFile {
public:
    enum class Mode { read, readWrite };

    // Opens a regular file without waiting (a FIFO planted in its place is refused at once);
    // absent when it cannot be opened or is anything else (a directory
    // left where an attribute should be is no sensor). Does not read it.
    [[nodiscard]] static std::optional<SysfsFile> open(const std::filesystem::path& path,
                                                       Mode mode = Mode::read,
                                                       ReadFunction read = nullptr);

    SysfsFile(SysfsFile&& other) noexcept;
    SysfsFile& operator=(SysfsFile&& other) noexcept;
    SysfsFile(const SysfsFile&) = delete;
    SysfsFile& operator=(const SysfsFile&) = delete;
    ~SysfsFile();

    // Reads the current contents from offset 0 into buffer: the number of bytes read, or
    // absent on any read error (ENODEV once the device is gone). Never allocates.
    [[nodiscard]] std::optional<std::size_t> readInto(std::span<char> buffer) const;

    // The attribute's integer value (see parseSysfsInteger); absent when the read fails or the
    // contents are not such an integer. Never allocates.
    [[nodiscard]] std::optional<std::int64_t> readInteger() const;

    // Writes text at offset 0 as one write; false unless all of it was accepted.
    [[nodiscard]] bool write(std::string_view text) const;

private:
    SysfsFile(int fd, ReadFunction read) : fd_(fd), read_(read) {}

    int fd_ = -1;
    ReadFunction read_ = nullptr;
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

}  // namespace orrelin::smc
