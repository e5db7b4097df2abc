// The machine's installed memory, processors and system version, read from files under a root.
#include <unistd.h>

#include <memory>
#include <utility>

#include "OrrelinPlatform/Linux/MachineFiles.hpp"
#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "OrrelinPlatform/Linux/ProcMeminfo.hpp"
#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {
namespace {

// A whole small file, or absent when it cannot be read.
std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    KernelFile file(path, 1024);
    const std::optional<std::string_view> text = file.readWhole();
    if (!text) {
        return std::nullopt;
    }
    return std::string(*text);
}

// The first line, without its newline and the blanks around it.
std::string firstLine(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return std::string(text);
}

}  // namespace

LinuxProcessInfo::LinuxProcessInfo(std::filesystem::path root) : root_(std::move(root)) {}

std::uint64_t LinuxProcessInfo::physicalMemory() {
    if (!physicalMemory_) {
        if (const auto text = readSmallFile(root_ / "proc/meminfo")) {
            physicalMemory_ = detail::parseMemTotalBytes(*text);
        }
    }
    return physicalMemory_.value_or(0);
}

std::int64_t LinuxProcessInfo::processorCount() {
    if (const auto text = readSmallFile(root_ / "sys/devices/system/cpu/online")) {
        if (const auto count = detail::countCPUList(*text)) {
            return *count;
        }
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? online : 1;
}

std::string LinuxProcessInfo::operatingSystemVersionString() {
    // os-release(5): /etc/os-release takes precedence; /usr/lib/os-release is read only when
    // the former does not exist.
    std::optional<std::string> osRelease = readSmallFile(root_ / "etc/os-release");
    if (!osRelease) {
        osRelease = readSmallFile(root_ / "usr/lib/os-release");
    }
    std::optional<std::string> name;
    if (osRelease) {
        name = detail::prettyName(*osRelease);
    }
    std::string release;
    if (const auto text = readSmallFile(root_ / "proc/sys/kernel/osrelease")) {
        release = firstLine(*text);
    }
    std::string version = name.value_or("");
    if (!release.empty()) {
        version += name ? ", Linux " : "Linux ";
        version += release;
    }
    return version.empty() ? "Linux" : version;
}

std::shared_ptr<ProcessInfo> machineProcessInfo() {
    return std::make_shared<LinuxProcessInfo>(systemRoot());
}

}  // namespace orrelin::platform
