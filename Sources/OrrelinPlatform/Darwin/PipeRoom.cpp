// macOS: a pipe's buffer grows with what is written into it (up to 64 KiB) and no call tells
// its size, so the room is not known and the write itself is the only test.
#include "OrrelinPlatform/PipeRoom.hpp"

namespace orrelin::platform {

std::optional<PipeRoom> pipeRoom(int) {
    return std::nullopt;
}

}  // namespace orrelin::platform
