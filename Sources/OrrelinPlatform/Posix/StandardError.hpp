// A line on standard error (the monitor's error lines, the helper's run loop, the SMC bridge's
// transports, a runtime folder passed over): the one copy of the loop that writes it.
#pragma once

#include <string_view>

namespace orrelin::platform {

// Writes `text` to standard error at once, unbuffered, retrying partial and interrupted writes.
// Failures are ignored: standard error is the last place to report them.
void writeStandardError(std::string_view text);

}  // namespace orrelin::platform
