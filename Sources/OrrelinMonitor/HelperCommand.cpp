// The helper's command, found beside the monitor's executable.
#include "OrrelinMonitor/HelperCommand.hpp"

#include <string_view>
#include <system_error>

namespace orrelin::monitor {
namespace {

constexpr std::string_view helperName = "OrrelinSensors";

// `path` as a user would paste it into a POSIX shell: unchanged when no character in it means
// anything to the shell, else between single quotes, with each quote written as '\''.
std::string shellWord(const std::string& path) {
    if (path.find_first_of(" \t'\"\\$`") == std::string::npos) {
        return path;
    }
    std::string quoted = "'";
    for (const char character : path) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

}  // namespace

std::string helperCommand(const std::optional<std::filesystem::path>& executable) {
    if (executable) {
        const std::filesystem::path helper = executable->parent_path() / helperName;
        std::error_code error;
        if (std::filesystem::is_regular_file(helper, error)) {
            return shellWord(helper.string()) + " &";
        }
    }
    return std::string(helperName) + " &";
}

}  // namespace orrelin::monitor
