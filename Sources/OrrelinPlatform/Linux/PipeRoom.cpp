// Linux: the pipe's capacity (F_GETPIPE_SZ) less what waits in it unread (FIONREAD).
#include "OrrelinPlatform/PipeRoom.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>

namespace orrelin::platform {

std::optional<PipeRoom> pipeRoom(int descriptor) {
    const int capacity = fcntl(descriptor, F_GETPIPE_SZ);
    int unread = 0;
    if (capacity < 0 || ioctl(descriptor, FIONREAD, &unread) != 0 || unread < 0 ||
        unread > capacity) {
        return std::nullopt;
    }
    return PipeRoom{static_cast<std::size_t>(capacity), static_cast<std::size_t>(unread)};
}

}  // namespace orrelin::platform
