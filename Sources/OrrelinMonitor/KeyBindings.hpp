// The keys the monitor answers while it watches in a terminal, and the line that names them: one
// table, so that what the keyboard does and what the help line says cannot drift apart.
#pragma once

#include <string_view>

namespace orrelin::monitor {

// What one byte from the keyboard asks for.
enum class KeyRequest {
    none,  // a key the monitor does not answer
    quit,  // `q` or `Q`
    keys,  // `h`, `H` or `?`: show or hide the line of keys
};

// The request of `byte`. Any thread.
[[nodiscard]] KeyRequest keyRequest(char byte);

// Shown under the frame after `h` or `?`.
inline constexpr std::string_view keyBindingsLine =
    "Keys: q quit · h or ? these keys · Ctrl-Z suspend (fg resumes)";

}  // namespace orrelin::monitor
