// The helper's own bundle: what the platform's bundle information gives an application. On
// Linux there is no bundle on disk, so the identifier and version are settings of the build,
// compiled in, and the bundle is the directory that holds the executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orrelin {

struct Bundle {
    std::optional<std::string> identifier;    // absent when the build sets none
    std::optional<std::string> shortVersion;  // absent when the build sets none
    std::filesystem::path path;               // the directory holding the executable
    std::filesystem::path executable;         // the file this process runs

    bool operator==(const Bundle&) const = default;
};

// This process's bundle. The paths are empty when the platform does not name the executable.
[[nodiscard]] Bundle mainBundle();

}  // namespace orrelin
