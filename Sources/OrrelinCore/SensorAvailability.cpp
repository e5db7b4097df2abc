/*
 * Builds the values that say where sensor data is read from and how that turned out, and detects
 * the sandbox from the environment. Each factory pairs a kind with its payload, and the accessors
 * check the kind before they hand a payload out.
 */
#include "OrrelinCore/SensorAvailability.hpp"

#include <utility>

#include "OrrelinPlatform/Posix/Environment.hpp"

namespace orrelin {

bool Sandbox::isActive() {
    return platform::environmentValue(containerVariable).has_value();
}

SensorSource SensorSource::feed(std::filesystem::path path) {
    return SensorSource(Kind::feed, std::move(path));
}

SensorSource SensorSource::direct() {
    return SensorSource(Kind::direct, {});
}

std::optional<std::filesystem::path> SensorSource::feedPath() const {
    if (kind_ != Kind::feed) {
        return std::nullopt;
    }
    return path_;
}

SensorAvailability SensorAvailability::helper(std::string version) {
    // The fixed filler date matters to equality: two helper values with the same version compare
    // equal because both hold distantPast.
    return SensorAvailability(Kind::helper, std::move(version), distantPast);
}

SensorAvailability SensorAvailability::helperStale(Date lastSeen) {
    return SensorAvailability(Kind::helperStale, {}, lastSeen);
}

SensorAvailability SensorAvailability::direct() {
    return SensorAvailability(Kind::direct, {}, distantPast);
}

SensorAvailability SensorAvailability::helperMissing() {
    return SensorAvailability(Kind::helperMissing, {}, distantPast);
}

std::optional<std::string> SensorAvailability::version() const {
    if (kind_ == Kind::helper) {
        return version_;
    }
    return std::nullopt;
}

std::optional<Date> SensorAvailability::lastSeen() const {
    // Without this check the other kinds would report distantPast as a real sighting.
    if (kind_ == Kind::helperStale) {
        return lastSeen_;
    }
    return std::nullopt;
}

bool SensorAvailability::needsHelper() const {
    return kind_ == Kind::helperStale || kind_ == Kind::helperMissing;
}

}  // namespace orrelin
