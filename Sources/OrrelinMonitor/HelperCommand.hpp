// The command the text view offers a user whose sensor data needs the helper running: the
// OrrelinSensors installed or built beside the monitor when there is one, quoted for the shell
// so that it can be pasted as it stands.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orrelin::monitor {

// "<folder>/OrrelinSensors &" when a regular file named OrrelinSensors lies in the folder of
// `executable` (the monitor's own path, see executablePath()), the path single-quoted for a POSIX
// shell when it holds a blank, a quote, a backslash, "$" or "`"; "OrrelinSensors &" (the name
// alone, to be found on the PATH) when `executable` is absent or no such file is there. Reads only
// the file's type; never throws.
[[nodiscard]] std::string helperCommand(const std::optional<std::filesystem::path>& executable);

}  // namespace orrelin::monitor
