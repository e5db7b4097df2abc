// Temporary file, full write, rename: the platform's one atomic replacement, with the monitor's
// words for what failed.
#include "OrrelinMonitor/AtomicFile.hpp"

#include <utility>

namespace orrelin::monitor {

namespace {

// 0644: the textfile collector may run as another user. Checked again on every frame: a device
// or FIFO put in the file's place since the start would otherwise be replaced by the rename.
constexpr platform::ReplaceOptions publishing{.mode = 0644, .refuseSpecialTarget = true};

std::optional<std::string> describe(const std::filesystem::path& path,
                                    const std::optional<platform::ReplaceError>& failure) {
    if (!failure) {
        return std::nullopt;
    }
    // A refusal names the target itself ("/x/orrelin.prom is a FIFO, not a regular file").
    if (failure->step == platform::ReplaceError::Step::refusedTarget) {
        return "cannot write " + failure->refusal;
    }
    return "cannot write " + path.string() + ": " +
           platform::describeReplaceError(*failure, true);
}

}  // namespace

std::optional<std::string> replaceFile(const std::filesystem::path& path,
                                       std::string_view contents) {
    return describe(path, platform::replaceFileAtomically(path, contents, publishing));
}

std::variant<TargetFile, std::string> openTarget(const std::filesystem::path& path) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    platform::OpenedFolder opened = platform::openTrustedFolder(folder, publishingFolder);
    if (auto* refusal = std::get_if<std::string>(&opened)) {
        return std::move(*refusal);
    }
    if (const std::string why =
            platform::whyNotWritable(std::get<platform::FileDescriptor>(opened).get());
        !why.empty()) {
        return "cannot write in " + folder.string() + ": " + why;
    }
    return TargetFile{std::make_shared<const platform::FileDescriptor>(
                          std::get<platform::FileDescriptor>(std::move(opened))),
                      path};
}

std::optional<std::string> replaceFile(const TargetFile& target, std::string_view contents) {
    return describe(target.path, platform::replaceFileAtomically(target.folder->get(), target.path,
                                                                 contents, publishing));
}

}  // namespace orrelin::monitor
