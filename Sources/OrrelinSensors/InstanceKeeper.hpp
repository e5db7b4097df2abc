// Keeping the helper's claim to be the one running instance while it runs. On Linux the claim is
// a lock file that can be removed or replaced under the running helper; on macOS the system
// lists running applications itself and there is nothing to keep.
#pragma once

#include <filesystem>

#include "OrrelinSensors/Application.hpp"

namespace orrelin::sensors {

// Schedules, on `application`'s run loop, what keeps this process the holder of `lockFile`: on
// Linux, once per tick of the helper, the lock is taken again under its name, and the process
// ends (exit status 0) should another helper hold that file already; on macOS, nothing. Main
// thread, before the run loop runs.
void keepInstanceWhileRunning(Application& application, const std::filesystem::path& lockFile);

}  // namespace orrelin::sensors
