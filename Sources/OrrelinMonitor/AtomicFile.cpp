// Temporary file, full write, rename.
#include "OrrelinMonitor/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orrelin::monitor {
namespace {

std::string failure(std::string_view what, const std::filesystem::path& where, int number) {
    return std::string(what) + " " + where.string() + ": " + std::strerror(number);
}

}  // namespace

std::optional<std::string> replaceFile(const std::filesystem::path& path,
                                       std::string_view contents) {
    const std::filesystem::path directory =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temporary = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file exclusively with mode 0600; the collector may run as another user.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return failure("cannot create a file in", directory, errno);
    }
    const auto abandon = [&](std::string_view what, const std::filesystem::path& where) {
        const int number = errno;
        close(descriptor);
        unlink(temporary.c_str());
        return failure(what, where, number);
    };
    if (fchmod(descriptor, 0644) != 0) {
        return abandon("cannot set the mode of", temporary);
    }
    while (!contents.empty()) {
        const ssize_t written = write(descriptor, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon("cannot write", temporary);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    if (close(descriptor) != 0) {
        const int number = errno;
        unlink(temporary.c_str());
        return failure("cannot write", temporary, number);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int number = errno;
        unlink(temporary.c_str());
        return failure("cannot replace", path, number);
    }
    return std::nullopt;
}

}  // namespace orrelin::monitor
