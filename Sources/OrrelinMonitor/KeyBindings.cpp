// The key table.
#include "OrrelinMonitor/KeyBindings.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orrelin::monitor {

// Compares the byte exactly, so each letter needs an entry for both cases; a byte without an
// entry, such as 'x', runs the search to the end and gives none.
KeyRequest keyRequest(char byte) {
    static constexpr std::pair<char, KeyRequest> bindings[] = {
        {'q', KeyRequest::quit}, {'Q', KeyRequest::quit}, {'h', KeyRequest::keys},
        {'H', KeyRequest::keys}, {'?', KeyRequest::keys},
    };
    const auto* found = std::find_if(std::begin(bindings), std::end(bindings),
                                     [&](const auto& binding) { return binding.first == byte; });
    return found != std::end(bindings) ? found->second : KeyRequest::none;
}

}  // namespace orrelin::monitor
