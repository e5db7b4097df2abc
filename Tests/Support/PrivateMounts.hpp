// Running a built program in a mount namespace of its own, so that a test can mount what only
// that program sees (a fixture tree over /sys, a FUSE file system whose server never answers)
// without touching the machine's mounts. It takes root and util-linux's `unshare`; where either is
// missing the tests that need it skip, saying why.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Support/ChildProcess.hpp"

namespace orrelin::testing {

inline constexpr const char* unshareProgram = "/usr/bin/unshare";

// Why programs cannot be given a private mount namespace here; empty when they can.
inline std::string reasonNoPrivateMounts() {
    if (geteuid() != 0) {
        return "mounting in a private mount namespace needs root";
    }
    if (!std::filesystem::exists(unshareProgram)) {
        return std::string("no ") + unshareProgram + " (util-linux)";
    }
    ChildProcess probe(unshareProgram, {"--mount", "--propagation", "private", "/bin/true"}, {},
                       StandardStream::nullDevice(), StandardStream::nullDevice());
    if (probe.waitForExit(std::chrono::seconds(10)) != 0) {
        return "unshare --mount is refused here (a container without CAP_SYS_ADMIN?)";
    }
    return {};
}

// The arguments that make `unshare` run the shell `script` in a private mount namespace, with
// `arguments` as its $0, $1, ...; the script ends with `exec` of the program under test, so
// that the child's process is that program's.
inline std::vector<std::string> inPrivateMounts(const std::string& script,
                                                const std::vector<std::string>& arguments) {
    std::vector<std::string> result{"--mount", "--propagation", "private", "/bin/sh", "-c",
                                    script};
    result.insert(result.end(), arguments.begin(), arguments.end());
    return result;
}

}  // namespace orrelin::testing
