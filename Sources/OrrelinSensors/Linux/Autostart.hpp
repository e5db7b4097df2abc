// The pieces of an XDG autostart entry, the Linux form of a login item: where the user's entries
// live and how an entry's Exec key names one executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orrelin::sensors {

// The user's autostart directory: "$XDG_CONFIG_HOME/autostart" when that variable holds an
// absolute path, else "$HOME/.config/autostart" when HOME does; absent otherwise (relative or
// empty values are ignored, as the XDG base directory rules ask).
[[nodiscard]] std::optional<std::filesystem::path> autostartDirectory(
    const std::optional<std::string>& configHome, const std::optional<std::string>& home);

// The value of a desktop entry's Exec key that runs exactly `executable` with no arguments: the
// path as one quoted argument ('"', '`', '$' and '\' escaped, '%' doubled), then written as a
// desktop entry string ('\' doubled; newline, tab and carriage return as \n, \t, \r).
[[nodiscard]] std::string desktopEntryExec(const std::filesystem::path& executable);

}  // namespace orrelin::sensors
