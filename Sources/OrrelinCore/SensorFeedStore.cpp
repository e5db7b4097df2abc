#include "OrrelinCore/SensorFeedStore.hpp"

#include <stdexcept>
#include <utility>
#include <variant>

#include "OrrelinCore/internal/SensorFeedGroup.hpp"
#include "OrrelinPlatform/AppGroupContainer.hpp"
#include "OrrelinPlatform/Posix/AtomicReplace.hpp"
#include "OrrelinPlatform/Posix/RegularFile.hpp"

namespace orrelin::SensorFeedStore {
namespace {

// Reads the whole file, or absent on any failure or when it exceeds maximumFileSize.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    auto opened = platform::openRegularFile(path);
    const auto* file = std::get_if<platform::OpenRegularFile>(&opened);
    // Only a file of the reading user is this user's feed: in a folder that others can reach,
    // someone else's file could claim any version and date.
    if (file == nullptr || !platform::fileIsReadersOwn(file->status.st_uid)) {
        return std::nullopt;
    }
    auto bytes = platform::readWhole(*file, maximumFileSize);
    if (auto* text = std::get_if<std::string>(&bytes)) {
        return std::move(*text);
    }
    return std::nullopt;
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
    // A hidden temporary file next to the feed, renamed over it: the reader, which opens the
    // feed by name, never sees a part of it.
    if (const auto failure = platform::replaceFileAtomically(
            path, document, platform::ReplaceOptions{.mode = platform::containerFileMode()})) {
        throw std::runtime_error(platform::describeReplaceError(*failure, false));
    }
}

std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& path) noexcept {
    return platform::removeLeftoverTemporaryFiles(path);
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
