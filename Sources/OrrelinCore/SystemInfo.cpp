// The machine's description: read once from the kernel values and the process information.
#include "OrrelinCore/SystemInfo.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include "OrrelinCore/Platform/KernelValues.hpp"
#include "OrrelinCore/Platform/ProcessInfo.hpp"
#include "OrrelinCore/internal/SystemInfoSources.hpp"

namespace orrelin {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The bytes as UTF-8, each maximal ill-formed subsequence replaced by one U+FFFD (the practice
// the Unicode standard recommends, and what the platform's decoders do).
std::string decodeUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;  // the range the second byte must fall in
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) {
                low = 0xA0;  // no overlong forms
            } else if (lead == 0xED) {
                high = 0x9F;  // no surrogates
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;  // nothing above U+10FFFF
            }
        }
        if (length == 0) {
            text += replacementCharacter;
            ++i;
            continue;
        }
        std::size_t valid = 1;
        while (valid < length && i + valid < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i + valid]);
            const bool fits =
                valid == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
            if (!fits) {
                break;
            }
            ++valid;
        }
        if (valid == length) {
            text.append(bytes.substr(i, length));
        } else {
            text += replacementCharacter;
        }
        i += valid;
    }
    return text;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

namespace detail {

std::optional<std::string> sysctlString(platform::KernelValues& kernel, std::string_view name) {
    const std::string key(name);  // the platform call takes a NUL-terminated name
    std::size_t size = 0;
    if (kernel.sysctlByName(key.c_str(), nullptr, &size) != 0 || size == 0) {
        return std::nullopt;
    }
    std::vector<char> buffer(size, '\0');
    std::size_t length = buffer.size();
    if (kernel.sysctlByName(key.c_str(), buffer.data(), &length) != 0) {
        return std::nullopt;
    }
    std::string_view bytes(buffer.data(), buffer.size());
    bytes = bytes.substr(0, bytes.find('\0'));
    return std::string(trimSpacesAndTabs(decodeUTF8(bytes)));
}

}  // namespace detail

SystemInfo detail::readSystemInfo(platform::KernelValues& kernel, platform::ProcessInfo& process) {
    SystemInfo info;
    info.chip = detail::sysctlString(kernel, "machdep.cpu.brand_string");
    info.modelIdentifier = detail::sysctlString(kernel, "hw.model");
    info.osVersion = process.operatingSystemVersionString();
    info.coreCount = process.processorCount();
    return info;
}

const SystemInfo& SystemInfo::current() {
    // A function-local static is built by exactly one thread; the others wait for it. Never
    // destroyed, so that it can be read from the destructor of an object with static storage.
    static const SystemInfo& info = *new SystemInfo([] {
        const std::shared_ptr<platform::KernelValues> kernel = platform::machineKernelValues();
        const std::shared_ptr<platform::ProcessInfo> process = platform::machineProcessInfo();
        return detail::readSystemInfo(*kernel, *process);
    }());
    return info;
}

}  // namespace orrelin
