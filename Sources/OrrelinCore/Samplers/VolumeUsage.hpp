// The capacity of one mounted volume at one moment, with the figures a display derives from it.
#pragma once

#include <cstdint>
#include <string>

namespace orrelin {

struct VolumeUsage {
    std::string name;             // display name of the volume
    std::string path;             // mount point; "/" for the root volume
    std::uint64_t total = 0;      // total capacity, bytes
    std::uint64_t available = 0;  // bytes available for important use, as the volume reports it
    // One a person browses, shown first; false for a volume that holds data but that file
    // managers hide (Linux: /boot, /tmp, /var/lib/postgresql), counted all the same.
    bool browsable = true;

    // The mount path: it identifies the volume, so two volume lists can be diffed by volume.
    [[nodiscard]] const std::string& id() const { return path; }
    // total − available, or 0 when a volume reports more available than total: never wraps.
    [[nodiscard]] std::uint64_t used() const;
    // used / total as 64-bit floats, from 0 to 1; 0 when total is 0.
    [[nodiscard]] double usedFraction() const;

    bool operator==(const VolumeUsage&) const = default;
};

}  // namespace orrelin
