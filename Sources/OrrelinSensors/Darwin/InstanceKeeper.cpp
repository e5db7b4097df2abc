// macOS: the system lists running applications itself; no lock file can be taken away.
#include "OrrelinSensors/InstanceKeeper.hpp"

namespace orrelin::sensors {

void keepInstanceWhileRunning(Application&, const std::filesystem::path&) {}

}  // namespace orrelin::sensors
