// A stand-in for pread that serves the current fuzz input as the contents of every attribute,
// so that a key store discovered once on a fixture tree parses new bytes on every run without
// touching the file system again.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace orrelin::fuzz {

// The bytes every attribute read returns for the current input.
inline std::string_view attributeContents;

inline ssize_t readFuzzedAttribute(int, void* buffer, std::size_t size, off_t offset) {
    if (offset != 0) {
        return 0;
    }
    const std::size_t count = std::min(size, attributeContents.size());
    std::memcpy(buffer, attributeContents.data(), count);
    return static_cast<ssize_t>(count);
}

}  // namespace orrelin::fuzz
