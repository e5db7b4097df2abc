// Linux: the lock file is taken again on every tick, right after the helper's own timer.
#include "OrrelinSensors/InstanceKeeper.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

#include "OrrelinSensors/RunningApplications.hpp"
#include "OrrelinSensors/SensorsHelper.hpp"

namespace orrelin::sensors {
namespace {

// A lock file removed (or replaced) while the helper runs would let a second helper start beside
// it, so the helper takes the file now under the name. Should another helper hold that one
// already, this one ends. A lock that cannot be had now is tried again on the next tick; the
// claim on the old file holds meanwhile.
void keepInstance(const std::filesystem::path& lock) {
    std::string ignored;
    if (claimInstance(lock, &ignored) == InstanceClaim::heldByOther) {
        std::exit(0);
    }
}

}  // namespace

void keepInstanceWhileRunning(Application& application, const std::filesystem::path& lockFile) {
    // Scheduled right after the helper's own timer, so both fire on the same wake-up.
    const auto keeper = application.scheduledTimer(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SensorsHelper::interval),
        [path = lockFile] { keepInstance(path); });
    keeper->setTolerance(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SensorsHelper::tolerance));
}

}  // namespace orrelin::sensors
