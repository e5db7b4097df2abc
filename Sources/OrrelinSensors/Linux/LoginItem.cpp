// Login items on Linux: XDG autostart entries, written atomically and read back for their
// Hidden key.
#include "OrrelinSensors/Linux/Autostart.hpp"
#include "OrrelinSensors/LoginItem.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <variant>

#include "OrrelinPlatform/Posix/AtomicReplace.hpp"
#include "OrrelinPlatform/Posix/Environment.hpp"
#include "OrrelinPlatform/Posix/RegularFile.hpp"
#include "OrrelinPlatform/Posix/UserRuntimeDirectory.hpp"
#include "OrrelinSensors/Linux/ApplicationSystem.hpp"

namespace orrelin::sensors {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view noAutostartDirectory =
    "There is no autostart directory: neither XDG_CONFIG_HOME nor HOME is an absolute path";

std::optional<fs::path> absolutePath(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return fs::path(*value);
}

// A value of type string in a desktop entry: the escapes of the format's general rule.
std::string escapeString(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    // A leading space would be taken for the space around '='.
    if (!escaped.empty() && escaped.front() == ' ') {
        escaped.replace(0, 1, "\\s");
    }
    return escaped;
}

// The text without the blanks around it (and the carriage return of a CRLF line end).
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// True when the entry's "[Desktop Entry]" group holds Hidden=true.
bool isHidden(std::string_view entry) {
    bool inMainGroup = false;
    while (!entry.empty()) {
        const auto end = entry.find('\n');
        const std::string_view line = trimmed(entry.substr(0, end));
        entry = end == std::string_view::npos ? std::string_view{} : entry.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (inMainGroup && equals != std::string_view::npos &&
            trimmed(line.substr(0, equals)) == "Hidden") {
            return trimmed(line.substr(equals + 1)) == "true";
        }
    }
    return false;
}

// The entry's text, or absent when it cannot be read or is no regular file (a FIFO there is not
// waited for). Plain system calls: an installed helper reads its entry at every start and has no
// other use for streams. An entry is a few lines; a file beyond 64 KiB is read only that far.
std::optional<std::string> readEntry(const fs::path& path) {
    auto read = platform::readRegularFile(path, 64 * 1024, {}, platform::BeyondCap::keepStart);
    if (auto* text = std::get_if<std::string>(&read)) {
        return std::move(*text);
    }
    return std::nullopt;
}

std::string describe(std::string_view what, const fs::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::system_category().message(error);
}

// Writes `contents` to a new temporary file beside `target` and renames it over `target`.
// Absent on success; on failure the temporary file is gone and `target` is as it was. Like
// everything the helper creates, the entry is the user's alone (0600 whatever the umask): the
// desktop session that reads it runs as the user.
std::optional<std::string> replaceAtomically(const fs::path& target, std::string_view contents) {
    if (const auto failure = platform::replaceFileAtomically(
            target, contents, platform::ReplaceOptions{.mode = 0600})) {
        return describe("Could not write the autostart entry", target, failure->error);
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> autostartDirectory(const std::optional<std::string>& configHome,
                                           const std::optional<std::string>& home) {
    if (auto config = absolutePath(configHome)) {
        return *config / "autostart";
    }
    if (auto homeDirectory = absolutePath(home)) {
        return *homeDirectory / ".config" / "autostart";
    }
    return std::nullopt;
}

std::string desktopEntryExec(const fs::path& executable) {
    std::string quoted = "\"";
    for (char c : executable.string()) {
        switch (c) {
            case '"':
            case '`':
            case '$':
            case '\\':
                quoted += '\\';
                quoted += c;
                break;
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    return escapeString(quoted);
}

LoginItemService::LoginItemService(std::string identifier, fs::path executable,
                                   std::optional<fs::path> autostartDirectory)
    : identifier_(std::move(identifier)),
      executable_(std::move(executable)),
      autostartDirectory_(std::move(autostartDirectory)) {}

LoginItemService LoginItemService::mainAppService(std::string identifier) {
    return LoginItemService(std::move(identifier), executablePath(),
                            autostartDirectory(platform::environmentValue("XDG_CONFIG_HOME"),
                                               platform::environmentValue("HOME")));
}

std::optional<fs::path> LoginItemService::entryPath() const {
    if (!autostartDirectory_) {
        return std::nullopt;
    }
    return *autostartDirectory_ / (identifier_ + ".desktop");
}

LoginItemStatus LoginItemService::status() const {
    const auto entry = entryPath();
    if (!entry) {
        return LoginItemStatus::notFound;
    }
    const auto contents = readEntry(*entry);
    if (!contents) {
        return LoginItemStatus::notRegistered;
    }
    return isHidden(*contents) ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
}

std::optional<LoginItemError> LoginItemService::registerItem() const {
    const auto entry = entryPath();
    if (!entry) {
        return LoginItemError{std::string(noAutostartDirectory)};
    }
    if (identifier_.empty()) {
        return LoginItemError{"The application has no identifier to name its autostart entry"};
    }
    if (executable_.empty()) {
        return LoginItemError{"The application's executable could not be found"};
    }
    std::error_code error;
    platform::createPrivateDirectories(*autostartDirectory_, error);
    if (error) {
        return LoginItemError{describe("Could not create the autostart directory",
                                       *autostartDirectory_, error.value())};
    }
    const std::string contents =
        "[Desktop Entry]\nType=Application\nName=" + escapeString(executable_.filename().string()) +
        "\nExec=" + desktopEntryExec(executable_) + "\nTerminal=false\n";
    if (auto failure = replaceAtomically(*entry, contents)) {
        return LoginItemError{std::move(*failure)};
    }
    return std::nullopt;
}

std::optional<LoginItemError> LoginItemService::unregisterItem() const {
    const auto entry = entryPath();
    if (!entry) {
        return LoginItemError{std::string(noAutostartDirectory)};
    }
    if (unlink(entry->c_str()) != 0 && errno != ENOENT) {
        return LoginItemError{describe("Could not remove the autostart entry", *entry, errno)};
    }
    return std::nullopt;
}

}  // namespace orrelin::sensors
