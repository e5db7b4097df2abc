// How much a pipe can still take before a write into it waits for its reader. The monitor writes
// a line into a pipe only once the whole line fits, so that a reader never finds half a line when
// the run ends while its reader has stopped reading. Each system answers in its own way, so this
// one declaration has one definition per system (Linux/ and Darwin/).
#pragma once

#include <cstddef>
#include <optional>

namespace orrelin::platform {

struct PipeRoom {
    std::size_t capacity = 0;  // bytes the pipe holds when full
    std::size_t unread = 0;    // bytes written into it and not read yet
};

// The room of the pipe open on `descriptor`; absent when the system does not say (then the
// write itself is the only test). Never throws; any thread.
[[nodiscard]] std::optional<PipeRoom> pipeRoom(int descriptor);

}  // namespace orrelin::platform
