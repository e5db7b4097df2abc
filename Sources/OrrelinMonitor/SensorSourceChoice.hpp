// Where the monitor takes its temperatures and fans from. A helper that this user runs already
// publishes them, and reading its feed costs nothing, so the feed wins whenever it is fresh;
// without one, the monitor reads the SMC (or the hwmon sensors) itself, as a single tool should.
#pragma once

#include <filesystem>
#include <optional>
#include <variant>

#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinMonitor/MonitorOptions.hpp"

namespace orrelin::monitor {

// The source for `choice`:
// - direct: the SMC directly.
// - feed: the feed at `feed`; a UsageError when there is no place for one ($XDG_RUNTIME_DIR,
//   $XDG_CACHE_HOME and $HOME all unusable).
// - automatic: the feed at `feed` when `feedIsFresh`, sandboxed or not; otherwise the SMC
//   directly, except inside the App Sandbox with a place for the feed, where the SMC cannot be
//   opened and the feed's state (a helper missing or stale) is the useful thing to show.
[[nodiscard]] std::variant<SensorSource, UsageError> chooseSensorSource(
    SourceChoice choice, bool sandboxed, const std::optional<std::filesystem::path>& feed,
    bool feedIsFresh);

// True when `feed` holds a feed that is fresh at `now` by the feed store's rules (readable,
// valid, of this format, younger than 15 s). One read of at most 1 MiB; never throws.
[[nodiscard]] bool hasFreshFeed(const std::filesystem::path& feed, Date now);

}  // namespace orrelin::monitor
