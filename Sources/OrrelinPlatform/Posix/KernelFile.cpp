// Open-once, pread-many access to kernel files, and the parser for their integer values.
#include "OrrelinPlatform/Posix/KernelFile.hpp"

#include <unistd.h>

#include <array>
#include <charconv>
#include <limits>
#include <utility>
#include <variant>

namespace orrelin::platform {

namespace {

// Far beyond any /proc/stat (a few hundred bytes per processor) or /proc/meminfo: a file that
// keeps filling this much is not one of them.
constexpr std::size_t largestWholeFile = std::size_t{16} << 20;

}  // namespace

std::optional<KernelFile> KernelFile::open(const std::filesystem::path& path, Mode mode,
                                           ReadFunction read) {
    auto opened = openRegularFile(path, OpenOptions{.writable = mode == Mode::readWrite});
    auto* file = std::get_if<OpenRegularFile>(&opened);
    if (file == nullptr) {
        return std::nullopt;
    }
    return KernelFile(std::move(file->descriptor), read != nullptr ? read : &::pread);
}

KernelFile::KernelFile(FileDescriptor descriptor, ReadFunction read)
    : descriptor_(std::move(descriptor)), read_(read) {}

KernelFile::KernelFile(std::filesystem::path path, std::size_t initialCapacity)
    : read_(&::pread),
      path_(std::move(path)),
      buffer_(initialCapacity == 0 ? 1 : initialCapacity) {}

std::optional<std::string_view> KernelFile::readWhole() {
    if (descriptor_.get() < 0) {
        std::optional<KernelFile> file = open(path_, Mode::read, read_);
        if (!file) {
            return std::nullopt;
        }
        descriptor_ = std::move(file->descriptor_);
    }
    if (buffer_.empty()) {
        buffer_.resize(4096);
    }
    // A /proc file of many records (diskstats, swaps, mountinfo) hands out about a page per
    // read, whatever the buffer, so a short read is no end: the end is the read that gives 0.
    // Each read after the first continues at its offset, as read(2) would.
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer_.size()) {
            if (buffer_.size() * 2 > largestWholeFile) {
                return std::nullopt;  // still going: no file this reader was made for
            }
            buffer_.resize(buffer_.size() * 2);
        }
        ssize_t count = read_(descriptor_.get(), buffer_.data() + filled, buffer_.size() - filled,
                              static_cast<off_t>(filled));
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return std::string_view(buffer_.data(), filled);
        }
        filled += static_cast<std::size_t>(count);
    }
}

std::optional<std::size_t> KernelFile::readInto(std::span<char> buffer) const {
    ssize_t count = read_(descriptor_.get(), buffer.data(), buffer.size(), 0);
    if (count < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(count);
}

std::optional<std::int64_t> KernelFile::readInteger() const {
    // A hwmon value is at most a dozen characters; a buffer that fills up holds something else.
    std::array<char, 32> buffer;
    std::optional<std::size_t> count = readInto(buffer);
    if (!count || *count == buffer.size()) {
        return std::nullopt;
    }
    return parseSysfsInteger(std::string_view(buffer.data(), *count));
}

bool KernelFile::write(std::string_view text) const {
    ssize_t count = ::pwrite(descriptor_.get(), text.data(), text.size(), 0);
    return count >= 0 && static_cast<std::size_t>(count) == text.size();
}

std::optional<std::int64_t> parseSysfsInteger(std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned long> attributeNumber(std::string_view file, std::string_view stem,
                                             std::string_view suffix) {
    if (!file.starts_with(stem) || !file.ends_with(suffix) ||
        file.size() <= stem.size() + suffix.size()) {
        return std::nullopt;
    }
    std::string_view digits = file.substr(stem.size(), file.size() - stem.size() - suffix.size());
    unsigned long number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> readAttribute(const std::filesystem::path& path) {
    std::optional<KernelFile> file = KernelFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    // sysfs serves at most one page per attribute.
    std::string text(4096, '\0');
    std::optional<std::size_t> count = file->readInto(text);
    if (!count) {
        return std::nullopt;
    }
    text.resize(*count);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace orrelin::platform
