#include "OrrelinCore/Samplers/NetworkSampler.hpp"

#include <algorithm>

namespace orrelin::NetworkInterfaceFilter {

bool isCounted(std::string_view name) {
    return std::ranges::none_of(
        excludedPrefixes, [name](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace orrelin::NetworkInterfaceFilter
