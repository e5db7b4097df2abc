// Closing what is owned, once.
#include "OrrelinPlatform/Posix/FileDescriptor.hpp"

#include <unistd.h>

#include <utility>

namespace orrelin::platform {

// Moving or releasing a descriptor leaves -1 behind, which the destructor and move assignment
// skip, so one number is never closed by two objects.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test, a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// Closing the returned number falls to the caller.
int FileDescriptor::release() {
    return std::exchange(descriptor_, -1);
}

}  // namespace orrelin::platform
