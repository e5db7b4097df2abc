// Where a monitor's temperature and fan data come from: whether this process runs in the App
// Sandbox (and so cannot open the SMC itself), the source chosen when a system sampler is built,
// and the outcome reported with every snapshot.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrrelinCore/Date.hpp"

namespace orrelin {

namespace Sandbox {

// The variable the platform sets in the environment of every sandboxed process.
inline constexpr std::string_view containerVariable = "APP_SANDBOX_CONTAINER_ID";

// True exactly when `containerVariable` is set, whatever its value (an empty value counts).
// Reads the live environment on every call; safe from any thread that does not change the
// environment at the same time.
[[nodiscard]] bool isActive();

}  // namespace Sandbox

// The sensor source a system sampler is built with: the helper's feed file, or the SMC read
// directly in this process. A plain value without equality.
class SensorSource {
public:
    enum class Kind { feed, direct };

    // Read sensor data from the feed file at `path`.
    [[nodiscard]] static SensorSource feed(std::filesystem::path path);
    // Read the SMC through the temperature and fan samplers.
    [[nodiscard]] static SensorSource direct();

    [[nodiscard]] Kind kind() const { return kind_; }
    // The feed file's location; absent for `direct`.
    [[nodiscard]] std::optional<std::filesystem::path> feedPath() const;

private:
    SensorSource(Kind kind, std::filesystem::path path) : kind_(kind), path_(std::move(path)) {}

    Kind kind_;
    std::filesystem::path path_;  // empty unless kind_ is feed
};

// Where a snapshot's temperatures and fans came from, or why there are none. Two values are
// equal when they are the same case with equal payloads (the same version text, the same
// instant to the microsecond).
class SensorAvailability {
public:
    enum class Kind { helper, helperStale, direct, helperMissing };

    // From a fresh feed; `version` is the helper version the feed names.
    [[nodiscard]] static SensorAvailability helper(std::string version);
    // A valid feed exists but is too old; `lastSeen` is the timestamp it carries.
    [[nodiscard]] static SensorAvailability helperStale(Date lastSeen);
    // Read from the SMC in this process, whether or not it gave any readings.
    [[nodiscard]] static SensorAvailability direct();
    // The source is the feed, but there is no usable one: missing, unreadable, invalid, or of
    // another format.
    [[nodiscard]] static SensorAvailability helperMissing();

    [[nodiscard]] Kind kind() const { return kind_; }
    // The helper's version for `helper`; absent for every other case.
    [[nodiscard]] std::optional<std::string> version() const;
    // The stale feed's timestamp for `helperStale`; absent for every other case.
    [[nodiscard]] std::optional<Date> lastSeen() const;

    // True for the cases in which the user would have to start or repair the helper:
    // `helperStale` and `helperMissing`.
    [[nodiscard]] bool needsHelper() const;

    bool operator==(const SensorAvailability&) const = default;

private:
    SensorAvailability(Kind kind, std::string version, Date lastSeen)
        : kind_(kind), version_(std::move(version)), lastSeen_(lastSeen) {}

    // The payload fields of the other cases keep their initial values, so that the defaulted
    // equality compares the case and its own payload only.
    Kind kind_;
    std::string version_;  // set for helper only
    Date lastSeen_;        // set for helperStale only
};

}  // namespace orrelin
