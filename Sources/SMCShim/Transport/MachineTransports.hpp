// The SMC transports a Linux machine can offer, each opened from a root directory so that tests
// and benchmarks run them on fixture trees instead of the machine's own /sys. Each returns
// nullptr when its SMC is not there; none throws for a missing, unreadable or malformed file,
// and none logs anything. A returned transport serves one connection (see Transport.hpp).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::smc {

// The environment variable naming a key image file (see ImageFile.hpp).
inline constexpr const char* kImageVariable = "ORRELIN_SMC_IMAGE";

// How long the image file is taken to be as last seen. A sampler reads all its keys in well
// under a millisecond, and the helper's ticks are more than a second apart, so the file is
// looked at once per tick rather than once per key; a monitor taking frames every 0.1 s still
// sees a change by its next frame.
inline constexpr std::chrono::milliseconds kImageRecheckInterval{50};

// A simulated SMC serving the keys of an image file; nullptr when the file cannot be read or
// is refused as an image. The file plays the driver: a change to it is seen at the first call
// after `recheckAfter` has passed since it was last looked at (one stat, on the monotonic
// clock's word; 0 looks at every call), and while it holds no good image (garbage, or removed)
// the SMC lists no key and every read fails, until a good image is back.
[[nodiscard]] std::unique_ptr<Transport> openImageTransport(
    const std::filesystem::path& image,
    std::chrono::nanoseconds recheckAfter = kImageRecheckInterval);

// The applesmc driver of a Mac running Linux, found under <root>/sys/class/hwmon by its chip
// name "applesmc"; nullptr when there is no such chip or it offers no key (see
// AppleSMCKeyStore.hpp for what is served with and without write access).
[[nodiscard]] std::unique_ptr<Transport> openAppleSMCTransport(const std::filesystem::path& root);

// The hwmon sensors under <root>/sys/class/hwmon as SMC keys; nullptr when no chip has a
// temperature or fan input (see HwmonKeyStore.hpp for the key names).
[[nodiscard]] std::unique_ptr<Transport> openHwmonTransport(const std::filesystem::path& root);

// The selection rule: with an image, that image and nothing else (a bad image is no service);
// otherwise applesmc when present, together with the other hwmon chips (their temperatures under
// names the SMC lacks, their fans numbered after its own), otherwise hwmon when it has any
// sensor, otherwise nullptr.
// openMachineTransport() applies it to $ORRELIN_SMC_IMAGE and the platform layer's system root
// ("/", or $ORRELIN_SYSTEM_ROOT).
[[nodiscard]] std::unique_ptr<Transport> openTransport(
    const std::optional<std::filesystem::path>& image, const std::filesystem::path& root);

}  // namespace orrelin::smc
