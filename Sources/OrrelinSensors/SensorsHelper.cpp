#include "OrrelinSensors/SensorsHelper.hpp"

#include <cstdlib>
#include <exception>
#include <utility>

#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/SensorFeed.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinSensors/LoginItem.hpp"

namespace orrelin {

SensorsHelper::SensorsHelper() : SensorsHelper(sensors::Application::shared(), mainBundle()) {}

SensorsHelper::SensorsHelper(sensors::Application& application, Bundle bundle)
    : application_(&application),
      bundle_(std::move(bundle)),
      url_(SensorFeedStore::url()),
      version_(bundle_.shortVersion.value_or("dev")) {}

void SensorsHelper::start() {
    if (!url_) {
        writeStandardError("No App Group container for " + SensorFeedStore::groupIdentifier() +
                           "\n");
        std::exit(1);
    }
    registerLoginItemIfNeeded();
    const std::filesystem::path url = *url_;
    // A helper killed in the middle of a write leaves its temporary file behind. This process
    // is now the only writer (the single-instance rule), so every such file is a leftover.
    SensorFeedStore::removeLeftoverTemporaryFiles(url);
    // A fresh feed exists before the first tick, so a reader never waits an interval for it.
    publish(url);
    if (!publishedReadings_) {
        // Said once: the helper goes on publishing the empty feed, so that a monitor shows the
        // helper as running rather than missing, and a sensor that appears later is read.
        writeStandardError(
            "No sensors found (no SMC or hwmon chip): publishing a feed without "
            "readings\n");
    }
    timer =
        application_->scheduledTimer(std::chrono::duration_cast<std::chrono::nanoseconds>(interval),
                                     [helper = weak_from_this(), url] {
                                         if (const auto service = helper.lock()) {
                                             service->publish(url);
                                         }
                                     });
    timer->setTolerance(std::chrono::duration_cast<std::chrono::nanoseconds>(tolerance));
}

void SensorsHelper::publish(const std::filesystem::path& url) {
    auto temperatures = temperature.sample();
    auto fans = fan.sample();
    publishedReadings_ =
        (temperatures && !temperatures->readings.empty()) || (fans && !fans->readings.empty());
    const SensorFeed feed(currentDate(), version_, std::move(temperatures), std::move(fans));
    try {
        SensorFeedStore::write(feed, url);
    } catch (const std::exception& error) {
        writeStandardError("Could not write " + url.string() + ": " + error.what() + "\n");
    }
}

void SensorsHelper::registerLoginItemIfNeeded() {
    // Only an installed helper registers itself; one run from a build directory never does.
    if (bundle_.path.extension() != ".app") {
        return;
    }
    const auto service = sensors::LoginItemService::mainAppService(bundle_.identifier.value_or(""));
    if (service.status() == sensors::LoginItemStatus::enabled) {
        return;
    }
    // A failure is not worth a message: the next start tries again.
    [[maybe_unused]] const auto failure = service.registerItem();
}

}  // namespace orrelin
