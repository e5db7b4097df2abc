#include "OrrelinCore/SensorFeedStore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "OrrelinCore/Platform/AppGroupContainer.hpp"
#include "OrrelinCore/internal/SensorFeedGroup.hpp"

namespace orrelin::SensorFeedStore {
namespace {

[[noreturn]] void fail(const char* step, int error) {
    throw std::runtime_error(std::string(step) + ": " + std::strerror(error));
}

// The temporary files of writes to `target` are named ".<file name>.XXXXXX", six characters that
// mkostemp chooses from letters and digits.
constexpr std::size_t temporarySuffixLength = 6;

std::string temporaryPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".";
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + temporarySuffixLength) {
        return false;
    }
    for (char c : name.substr(prefix.size())) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

// The temporary file of one write. Until the rename hands it over, destroying this removes the
// file again, so a failure at any step leaves nothing behind.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        // A hidden name next to the target: the rename stays within one file system, and the
        // reader, which opens the target by name, never sees the file.
        const std::filesystem::path pattern =
            target.parent_path() /
            (temporaryPrefix(target) + std::string(temporarySuffixLength, 'X'));
        name_ = pattern.string();
        // mkostemp creates the file with O_CREAT | O_EXCL under a fresh name, so it never opens
        // an existing file or follows a symbolic link planted there.
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            fail("cannot create a temporary file", errno);
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }

    void write(std::string_view bytes) {
        // Whatever the umask made of mkostemp's mode, the file gets exactly its own.
        if (::fchmod(fd_, platform::containerFileMode()) != 0) {
            fail("cannot set the file's mode", errno);
        }
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write the file", errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        const int fd = std::exchange(fd_, -1);
        // On Linux the descriptor is released even when close reports EINTR; any other error
        // (a delayed write error on a network file system) means the content may be lost.
        if (::close(fd) != 0 && errno != EINTR) {
            fail("cannot write the file", errno);
        }
    }

    void replace(const std::filesystem::path& target) {
        if (::rename(name_.c_str(), target.c_str()) != 0) {
            fail("cannot replace the file", errno);
        }
        name_.clear();  // it is the target now
    }

private:
    std::string name_;
    int fd_ = -1;
};

// Reads the whole file, or absent on any failure or when it exceeds maximumFileSize.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO planted under the name must not wait for a writer. It has no
    // effect on a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    struct stat status {};
    // Only a file of the reading user is this user's feed: in a folder that others can reach,
    // someone else's file could claim any version and date.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        platform::fileIsReadersOwn(status.st_uid)) {
        bytes.emplace();
        char chunk[4096];
        while (true) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 || bytes->size() + static_cast<std::size_t>(count) > maximumFileSize) {
                bytes.reset();
                break;
            }
            if (count == 0) {
                break;
            }
            bytes->append(chunk, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::string detail::chooseGroupIdentifier(const std::vector<std::string>& entitledGroups) {
    if (entitledGroups.empty()) {
        return std::string(defaultGroupIdentifier);
    }
    return entitledGroups.front();
}

const std::string& groupIdentifier() {
    // A function-local static is initialised exactly once, even under concurrent first use. Never
    // destroyed: the helper's service, which has static storage, may still write the feed while
    // the process ends.
    static const std::string& identifier =
        *new std::string(detail::chooseGroupIdentifier(platform::entitledAppGroups()));
    return identifier;
}

std::optional<std::filesystem::path> url() {
    auto container = platform::appGroupContainer(groupIdentifier());
    if (!container) {
        return std::nullopt;
    }
    return *container / fileName;
}

void write(const SensorFeed& feed, const std::filesystem::path& path) {
    const std::filesystem::path directory = path.parent_path();
    if (!directory.empty()) {
        if (const auto failure = platform::prepareContainer(directory)) {
            throw std::runtime_error(*failure);
        }
    }
    const std::string document = encodeSensorFeed(feed);
    TemporaryFile temporary(path);
    temporary.write(document);
    temporary.replace(path);
}

std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& path) noexcept {
    try {
        const std::string prefix = temporaryPrefix(path);
        const std::filesystem::path directory =
            path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        std::size_t removed = 0;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(directory, error), end;
             !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            // Only regular files by this exact name pattern: nothing else in the container is
            // ever touched, whatever its name.
            std::error_code statusError;
            if (isTemporaryName(name, prefix) && entry->is_regular_file(statusError) &&
                ::unlink(entry->path().c_str()) == 0) {
                ++removed;
            }
        }
        return removed;
    } catch (...) {
        return 0;  // allocation; the next start tries again
    }
}

std::optional<SensorFeed> read(const std::filesystem::path& path) noexcept {
    try {
        // The container must be the reader's own too, for the same reason as the file.
        if (path.has_parent_path() && !platform::containerIsReadersOwn(path.parent_path())) {
            return std::nullopt;
        }
        const auto bytes = readWholeFile(path);
        if (!bytes) {
            return std::nullopt;
        }
        auto feed = decodeSensorFeed(*bytes);
        if (!feed || feed->format != SensorFeed::currentFormat) {
            return std::nullopt;
        }
        return feed;
    } catch (...) {
        // Only allocation can fail here; a reader treats it like a missing file.
        return std::nullopt;
    }
}

bool isFresh(const SensorFeed& feed, Date now) {
    // Dates span ±292,000 years, so the difference of two arbitrary ones can overflow; such an
    // age is huge, and fresh exactly when it is negative.
    std::chrono::microseconds::rep age = 0;
    if (__builtin_sub_overflow(now.time_since_epoch().count(),
                               feed.timestamp.time_since_epoch().count(), &age)) {
        return now < feed.timestamp;
    }
    return std::chrono::duration<double>(std::chrono::microseconds(age)) < staleAfter;
}

}  // namespace orrelin::SensorFeedStore
