// The description of one SMC key: its name, its data type and its data size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orrelin {

struct SMCKeyDescriptor {
    std::string name;        // four characters, as the caller gave it or as the SMC listed it
    std::string type;        // four characters, kept exactly ("flt " keeps its space)
    std::uint32_t size = 0;  // data size in bytes; the number of bytes a read returns

    bool operator==(const SMCKeyDescriptor&) const = default;
};

}  // namespace orrelin

// Combines name, type and size, in that order, so descriptors can key unordered containers.
template <>
struct std::hash<orrelin::SMCKeyDescriptor> {
    std::size_t operator()(const orrelin::SMCKeyDescriptor& d) const noexcept {
        std::size_t seed = std::hash<std::string>{}(d.name);
        auto combine = [&seed](std::size_t value) {
            seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
        };
        combine(std::hash<std::string>{}(d.type));
        combine(std::hash<std::uint32_t>{}(d.size));
        return seed;
    }
};
