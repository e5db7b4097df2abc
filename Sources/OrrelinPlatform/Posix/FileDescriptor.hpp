// A file descriptor owned by one object, so that every way out of a function closes it: the
// regular files, kernel files, trusted folders and atomic replacements all hold theirs so.
#pragma once

namespace orrelin::platform {

// An open descriptor that is closed when this is destroyed. Move-only.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    // The descriptor, or -1 when none is held.
    [[nodiscard]] int get() const { return descriptor_; }
    // Gives the descriptor up without closing it.
    [[nodiscard]] int release();

private:
    int descriptor_ = -1;
};

}  // namespace orrelin::platform
