/*
 * Loops over write(2), shrinking the view until it is empty or a call fails.
 */
#include "OrrelinPlatform/Posix/StandardError.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace orrelin::platform {

void writeStandardError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero stops the loop too: the view would not shrink, so retrying could spin.
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace orrelin::platform
