// Open-once, pread-many access to sysfs attributes, and the parser for their integer values.
#include "SMCShim/Transport/Linux/SysfsFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <limits>
#include <utility>

namespace orrelin::smc {

std::optional<SysfsFile> SysfsFile::open(const std::filesystem::path& path, Mode mode,
                                         ReadFunction read) {
    // O_NONBLOCK: a FIFO or a device planted where a kernel file should be (a fixture root is
    // anyone's folder) must not hold the open until a writer comes; it is refused below.
    int flags = (mode == Mode::readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Reads of a regular file wait for its driver as before.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return SysfsFile(fd, read != nullptr ? read : &::pread);
}

SysfsFile::SysfsFile(SysfsFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), read_(other.read_) {}

SysfsFile& SysfsFile::operator=(SysfsFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        read_ = other.read_;
    }
    return *this;
}

SysfsFile::~SysfsFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<std::size_t> SysfsFile::readInto(std::span<char> buffer) const {
    ssize_t count = read_(fd_, buffer.data(), buffer.size(), 0);
    if (count < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(count);
}

std::optional<std::int64_t> SysfsFile::readInteger() const {
    // A hwmon value is at most a dozen characters; a buffer that fills up holds something else.
    std::array<char, 32> buffer;
    std::optional<std::size_t> count = readInto(buffer);
    if (!count || *count == buffer.size()) {
        return std::nullopt;
    }
    return parseSysfsInteger(std::string_view(buffer.data(), *count));
}

bool SysfsFile::write(std::string_view text) const {
    ssize_t count = ::pwrite(fd_, text.data(), text.size(), 0);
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
    std::optional<SysfsFile> file = SysfsFile::open(path);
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

}  // namespace orrelin::smc
