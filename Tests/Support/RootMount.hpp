// Whether this machine lists a volume mounted at "/": in a bare chroot the mount table has none
// (df shows none there either), and a live test that needs the root volume skips, saying so.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "OrrelinPlatform/MountedVolumes.hpp"

namespace orrelin::testing {

// Why the root volume cannot be had here; empty when the platform lists a mount at "/".
inline std::string reasonNoRootMount() {
    const std::shared_ptr<platform::MountedVolumes> volumes = platform::machineMountedVolumes();
    const auto listed = volumes ? volumes->mountedVolumes(platform::volumeIsBrowsableKey)
                                : std::nullopt;
    if (listed && std::ranges::any_of(*listed, [](const platform::MountedVolume& volume) {
            return volume.path == "/";
        })) {
        return {};
    }
    return "the mount table has no mount at / (a chroot?): there is no root volume to show";
}

}  // namespace orrelin::testing
