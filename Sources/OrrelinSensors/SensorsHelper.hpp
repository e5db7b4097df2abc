// The sensor helper's long-running service: every 2 seconds it samples the SMC temperatures and
// fans and publishes them as the feed file in the application-group container that it shares
// with the monitor application. It also makes sure, once at start, that a helper installed as an
// application bundle launches at login.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinCore/Samplers/FanSampler.hpp"
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"
#include "OrrelinPlatform/Posix/StandardError.hpp"
#include "OrrelinSensors/Application.hpp"
#include "OrrelinSensors/Bundle.hpp"

namespace orrelin {

// The helper's one way to say something on standard error.
using platform::writeStandardError;

class SensorsHelper : public std::enable_shared_from_this<SensorsHelper> {
public:
    // Time between two publishes.
    static constexpr std::chrono::duration<double> interval{2.0};
    // How late the system may run a publish to coalesce the helper's wake-ups with others.
    static constexpr std::chrono::duration<double> tolerance{0.5};

    // Works out the feed file's location once (the process's first use of the feed store, which
    // also fixes its group) and the version to publish: the bundle's short version, else "dev".
    // Touches no hardware and writes nothing; a missing container is noticed by start().
    SensorsHelper();
    // The same on the given application, whose run loop then drives the publishes (tests give
    // one on a clock they move), for the given bundle (mainBundle() for the running helper),
    // which decides the version and whether the helper registers itself at login. The
    // application must outlive the service.
    SensorsHelper(sensors::Application& application, Bundle bundle);
    SensorsHelper(const SensorsHelper&) = delete;
    SensorsHelper& operator=(const SensorsHelper&) = delete;

    // Call once, on the main thread, with the service owned by a std::shared_ptr (the timer
    // holds it weakly). Without a container it prints "No App Group container for <group>" on
    // standard error and ends the process with status 1, having done nothing else. Otherwise
    // it registers the login item if needed, removes the temporary files that killed writes
    // left in the container (this process is the only writer), publishes once at once (saying
    // "No sensors found (no SMC or hwmon chip): publishing a feed without readings" on standard
    // error when that feed holds no temperature and no fan, once), and schedules the
    // repeating publish on the application's run loop (Application::shared() unless another
    // was given): first 2.0 s from now, tolerance 0.5 s.
    void start();

    // One publish step: samples temperatures and fans, stamps them with the current time and
    // the version, and replaces the feed file at `url` atomically. A failed write is reported as
    // one line "Could not write <path>: <description>" on standard error; nothing is thrown and
    // the next call writes a whole new feed. Main thread only.
    void publish(const std::filesystem::path& url);

    TemperatureSampler temperature;
    FanSampler fan;
    // The repeating publish; absent until start() schedules it.
    std::shared_ptr<sensors::Timer> timer;

private:
    // Registers the login item when the helper runs from an application bundle (a directory
    // ending in ".app") and the item is not enabled. Silent whatever happens.
    void registerLoginItemIfNeeded();

    sensors::Application* application_;
    Bundle bundle_;
    std::optional<std::filesystem::path> url_;
    std::string version_;
    bool publishedReadings_ = false;  // the last publish held a temperature or a fan
};

}  // namespace orrelin
