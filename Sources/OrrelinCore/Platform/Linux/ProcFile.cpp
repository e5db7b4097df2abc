#include "OrrelinCore/Platform/Linux/ProcFile.hpp"

#include <utility>

namespace orrelin::platform::detail {
namespace {

// Far beyond any /proc/stat (a few hundred bytes per processor) or /proc/meminfo: a file that
// keeps filling this much is not one of them.
constexpr std::size_t maximumSize = std::size_t{16} << 20;

}  // namespace

ProcFile::ProcFile(std::filesystem::path path, std::size_t initialCapacity)
    : path_(std::move(path)), buffer_(initialCapacity == 0 ? 1 : initialCapacity) {}

std::optional<std::string_view> ProcFile::read() {
    if (!file_) {
        file_ = smc::SysfsFile::open(path_);
        if (!file_) {
            return std::nullopt;
        }
    }
    for (;;) {
        std::optional<std::size_t> count = file_->readInto(buffer_);
        if (!count) {
            return std::nullopt;
        }
        if (*count < buffer_.size()) {
            return std::string_view(buffer_.data(), *count);
        }
        // A full buffer may hold only the start of the file: read it all again, not the rest,
        // so that the contents come from one generation of the file.
        if (buffer_.size() * 2 > maximumSize) {
            return std::nullopt;
        }
        buffer_.resize(buffer_.size() * 2);
    }
}

}  // namespace orrelin::platform::detail
