// A line on standard error from code that has no stream of its own to report through (the
// helper's run loop, the SMC bridge's transports): the one copy of the loop that writes it.
#pragma once

#include <string_view>

namespace orrelin::platform {

// Writes `text` to standard error at once, unbuffered, retrying partial and interrupted writes.
// Failures are ignored: standard error is the last place to report them.
void writeStandardError(std::string_view text);

}  // namespace orrelin::platform
