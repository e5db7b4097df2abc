// The sensor helper's feed through the C interface, for an application that reads it itself.
#include <memory>
#include <optional>
#include <vector>

#include "OrrelinC/internal/Boundary.hpp"
#include "OrrelinC/internal/Readings.hpp"
#include "OrrelinC/orrelin.h"
#include "OrrelinCore/SensorFeed.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"

using namespace orrelin;

// Stops the build when the C header's constant and the store's own limit differ, so neither number
// can be changed alone.
static_assert(SensorFeedStore::staleAfter.count() == ORRELIN_FEED_STALE_AFTER_SECONDS);

// Member order matters here: members are initialised in the order they are declared, and `record`,
// `temperatures` and `fans` all read `source`, so `source` has to stay first.
struct orrelin_feed {
    // The records point into this, so it never moves once they are made.
    const SensorFeed source;
    // A presence flag goes with each list count, because a count of 0 is ambiguous: false with 0
    // means the feed had no such list, true with 0 means it had an empty one.
    const orrelin_feed_record record;
    const std::vector<orrelin_temperature_reading> temperatures;
    const std::vector<orrelin_fan_reading> fans;

    // Takes the feed by value so the caller can move it in. The records are then made from
    // `source`, not from the parameter, whose texts have been moved away by that point.
    explicit orrelin_feed(SensorFeed feed)
        : source(std::move(feed)),
          record{sizeof(orrelin_feed_record),
                 source.format,
                 c::microsecondsSinceEpoch(source.timestamp),
                 source.helperVersion.c_str(),
                 source.temperatures.has_value(),
                 source.temperatures ? source.temperatures->readings.size() : 0,
                 source.fans.has_value(),
                 source.fans ? source.fans->readings.size() : 0},
          temperatures(c::temperatureRecords(source.temperatures)),
          fans(c::fanRecords(source.fans)) {}
    // A copied record would still point at the texts of the feed it was copied from, and would
    // dangle once that one was freed. Declaring these also leaves the type without a move
    // constructor.
    orrelin_feed(const orrelin_feed&) = delete;
    orrelin_feed& operator=(const orrelin_feed&) = delete;
};

extern "C" {

orrelin_error orrelin_feed_path(char* buffer, size_t capacity, size_t* needed) {
    // writeText makes the same check, but doing it here first reports a bad buffer as such even
    // when there is no path to write.
    if (buffer == nullptr && capacity > 0) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    return c::guarded([&] {
        const std::optional<std::filesystem::path> path = SensorFeedStore::url();
        if (!path) {
            return ORRELIN_ERROR_NOT_FOUND;
        }
        // A null buffer with capacity 0 asks for the size: writeText sets `*needed`, terminator
        // included, before it returns ORRELIN_ERROR_BUFFER_TOO_SMALL.
        return c::writeText(path->native(), buffer, capacity, needed);
    });
}

// On success the caller owns the feed and must hand it to orrelin_feed_free. `*feed` is assigned
// last, so a call that fails leaves it as it was.
orrelin_error orrelin_feed_read(const char* path, orrelin_feed** feed) {
    if (path == nullptr || feed == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    return c::guarded([&] {
        std::optional<SensorFeed> read = SensorFeedStore::read(path);
        if (!read) {
            return ORRELIN_ERROR_NOT_FOUND;
        }
        *feed = std::make_unique<orrelin_feed>(std::move(*read)).release();
        return ORRELIN_OK;
    });
}

void orrelin_feed_free(orrelin_feed* feed) {
    delete feed;
}

// The record handed out is part of the feed, not a copy, so it and its texts are valid until
// orrelin_feed_free.
orrelin_error orrelin_feed_get(const orrelin_feed* feed, const orrelin_feed_record** record) {
    if (feed == nullptr || record == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *record = &feed->record;
    return ORRELIN_OK;
}

orrelin_error orrelin_feed_temperature(const orrelin_feed* feed, size_t index,
                                       const orrelin_temperature_reading** record) {
    // The feed must be checked here because reaching its list dereferences it; `index` and
    // `record` go on to c::element as they came.
    if (feed == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    return c::element(feed->temperatures, index, record);
}

orrelin_error orrelin_feed_fan(const orrelin_feed* feed, size_t index,
                               const orrelin_fan_reading** record) {
    if (feed == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    return c::element(feed->fans, index, record);
}

// The caller supplies the present time, in microseconds since the epoch like the record's
// timestamp, so one feed can be asked again later without being read again.
orrelin_error orrelin_feed_is_fresh(const orrelin_feed* feed, int64_t now_microseconds,
                                    bool* fresh) {
    if (feed == nullptr || fresh == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *fresh =
        SensorFeedStore::isFresh(feed->source, Date(std::chrono::microseconds(now_microseconds)));
    return ORRELIN_OK;
}

}  // extern "C"
