/*
 * Settles whether sensor readings come from a helper's feed or directly from the hardware.
 * hasFreshFeed() supplies the freshness that chooseSensorSource() takes as a plain flag, so the
 * choice itself touches no file.
 */
#include "OrrelinMonitor/SensorSourceChoice.hpp"

#include "OrrelinCore/SensorFeedStore.hpp"

namespace orrelin::monitor {

std::variant<SensorSource, UsageError> chooseSensorSource(
    SourceChoice choice, bool sandboxed, const std::optional<std::filesystem::path>& feed,
    bool feedIsFresh) {
    switch (choice) {
        case SourceChoice::direct:
            return SensorSource::direct();
        case SourceChoice::feed:
            if (!feed) {
                return UsageError{
                    "--source feed: this session has no place for the helper's feed (set "
                    "XDG_RUNTIME_DIR, XDG_CACHE_HOME or HOME)"};
            }
            return SensorSource::feed(*feed);
        case SourceChoice::automatic:
            break;
    }
    // A stale feed at a known path is still chosen when sandboxed; outside the sandbox it gives
    // way to direct reading.
    if (feed && (feedIsFresh || sandboxed)) {
        return SensorSource::feed(*feed);
    }
    return SensorSource::direct();
}

bool hasFreshFeed(const std::filesystem::path& feed, Date now) {
    const auto published = SensorFeedStore::read(feed);
    return published && SensorFeedStore::isFresh(*published, now);
}

}  // namespace orrelin::monitor
