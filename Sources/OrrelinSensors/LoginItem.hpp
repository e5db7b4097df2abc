// Launch-at-login registration of an application, as the platform keeps it. On Linux the
// registration is an XDG autostart entry: a desktop entry file named after the application's
// identifier in the user's autostart directory, which the desktop session runs at login.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orrelin::sensors {

enum class LoginItemStatus {
    notRegistered,  // no entry, or an entry the user hid
    enabled,        // the entry exists and is not hidden
    notFound,       // the platform has nowhere to keep the entry
};

// Why a registration change failed, in words for the user.
struct LoginItemError {
    std::string description;

    bool operator==(const LoginItemError&) const = default;
};

// The login-item registration of one application. Each call reads or changes the file system
// directly and keeps no state, so any number of services may look at the same entry.
class LoginItemService {
public:
    // The service for the application named `identifier` that runs `executable`; its entry is
    // "<identifier>.desktop" in `autostartDirectory` (absent: status notFound, changes fail).
    LoginItemService(std::string identifier, std::filesystem::path executable,
                     std::optional<std::filesystem::path> autostartDirectory);

    // The service for the running process under `identifier`: this process's executable, in the
    // autostart directory that the environment names.
    [[nodiscard]] static LoginItemService mainAppService(std::string identifier);

    // The entry's path, or absent when there is no autostart directory.
    [[nodiscard]] std::optional<std::filesystem::path> entryPath() const;

    // enabled when the entry exists, can be read and does not say "Hidden=true" in its
    // "[Desktop Entry]" group; notFound without an autostart directory.
    [[nodiscard]] LoginItemStatus status() const;

    // Writes the entry (creating the directory when needed), replacing any previous one at once:
    // a reader sees the old entry or the new one, never a part. Absent on success.
    [[nodiscard]] std::optional<LoginItemError> registerItem() const;

    // Removes the entry; an entry that does not exist counts as removed. Absent on success.
    [[nodiscard]] std::optional<LoginItemError> unregisterItem() const;

private:
    std::string identifier_;
    std::filesystem::path executable_;
    std::optional<std::filesystem::path> autostartDirectory_;
};

}  // namespace orrelin::sensors
