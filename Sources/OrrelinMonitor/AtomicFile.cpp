// Temporary file, full write, rename: the platform's one atomic replacement, with the monitor's
// words for what failed.
#include "OrrelinMonitor/AtomicFile.hpp"

#include <cstring>

namespace orrelin::monitor {

std::optional<std::string> replaceFile(const std::filesystem::path& path,
                                       std::string_view contents) {
    // 0644: the textfile collector may run as another user. Checked again on every frame: a
    // device or FIFO put in the file's place since the start would otherwise be replaced by the
    // rename.
    const auto failure = platform::replaceFileAtomically(
        path, contents, platform::ReplaceOptions{.mode = 0644, .refuseSpecialTarget = true});
    if (!failure) {
        return std::nullopt;
    }
    using Step = platform::ReplaceError::Step;
    std::string_view what;
    switch (failure->step) {
        case Step::createTemporary:
            what = "cannot create a temporary file in";
            break;
        case Step::setMode:
            what = "cannot set the mode of";
            break;
        case Step::write:
            what = "cannot write";
            break;
        case Step::refusedTarget:
            return "cannot write " + failure->refusal;
        case Step::rename:
            what = "cannot rename";
            break;
    }
    return "cannot write " + path.string() + ": " + std::string(what) + " " +
           failure->where.string() + ": " + std::strerror(failure->error);
}

}  // namespace orrelin::monitor
