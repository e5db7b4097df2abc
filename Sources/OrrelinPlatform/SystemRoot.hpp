// The directory the Linux platform layer reads the kernel's files through: "/" on a real
// machine, or a fixture tree that stands in for /proc, /sys, /etc and /dev, so that the whole
// library and the programs built on it can be run against a made-up machine. Linux code above
// the platform module (the SMC bridge's driver transports) reads its /sys through it too; the
// macOS layer has no such root and does not define it.
#pragma once

#include <filesystem>

namespace orrelin::platform {

// The variable that names another root; only an absolute path is taken.
inline constexpr const char* systemRootVariable = "ORRELIN_SYSTEM_ROOT";

// `$ORRELIN_SYSTEM_ROOT` when it is set to an absolute path, else "/". Read from the live
// environment on every call, so each sampler built afterwards sees a change.
[[nodiscard]] std::filesystem::path systemRoot();

}  // namespace orrelin::platform
