// Running a built program as a real child process in a test: its own environment, its standard
// output and error in files, waited for with a time limit, and killed and reaped when the test
// ends, whatever happened.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::testing {

// Polls `condition` every 10 ms until it holds or `timeout` has passed.
inline bool eventually(std::chrono::milliseconds timeout, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// `environment` with the variables a sanitized build needs to keep its settings in a child.
inline std::map<std::string, std::string> withSanitizerSettings(
    std::map<std::string, std::string> environment) {
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment[name] = value;
        }
    }
    return environment;
}

// Where one of a child's standard output streams goes.
class StandardStream {
public:
    // The null device: everything written is discarded.
    static StandardStream nullDevice() { return StandardStream("/dev/null", -1, false); }
    // A file of the test's, created or emptied; ChildProcess reads it back.
    static StandardStream file(std::filesystem::path path) {
        return StandardStream(std::move(path), -1, true);
    }
    // A descriptor of the test's, such as a pipe's write end. The child gets a copy; the test
    // keeps its own and closes it when it no longer writes.
    static StandardStream descriptor(int descriptor) {
        return StandardStream({}, descriptor, false);
    }

    // The file to read the stream back from; empty when it is not one the test reads.
    [[nodiscard]] std::filesystem::path readBack() const {
        return readBack_ ? path_ : std::filesystem::path();
    }

    // Adds the action that connects the child's stream `target` (1 or 2) here.
    void addTo(posix_spawn_file_actions_t& actions, int target) const {
        if (descriptor_ >= 0) {
            posix_spawn_file_actions_adddup2(&actions, descriptor_, target);
        } else if (readBack_) {
            posix_spawn_file_actions_addopen(&actions, target, path_.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else {
            posix_spawn_file_actions_addopen(&actions, target, path_.c_str(), O_WRONLY, 0);
        }
    }

private:
    StandardStream(std::filesystem::path path, int descriptor, bool readBack)
        : path_(std::move(path)), descriptor_(descriptor), readBack_(readBack) {}

    std::filesystem::path path_;
    int descriptor_;
    bool readBack_;
};

// The one way the tests start a program: posix_spawn with exactly the environment given and
// standard input from /dev/null; the process is killed and reaped when its owner goes, unless it
// has been waited for.
class ChildProcess {
public:
    // Starts `program` with `arguments` and exactly `environment`, standard input from
    // /dev/null, standard output and error where `output` and `error` say.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const StandardStream& output, const StandardStream& error)
        : output_(output.readBack()), error_(error.readBack()) {
        std::vector<std::string> argumentTexts{program.string()};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environmentTexts;
        for (const auto& [name, value] : environment) {
            environmentTexts.push_back(name + "=" + value);
        }
        std::vector<char*> argv;
        for (auto& text : argumentTexts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& text : environmentTexts) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        output.addTo(actions, 1);
        error.addTo(actions, 2);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    // As above, with standard output and error in "<outputStem>.out" and "<outputStem>.err".
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::filesystem::path& outputStem)
        : ChildProcess(program, arguments, environment,
                       StandardStream::file(outputStem.string() + ".out"),
                       StandardStream::file(outputStem.string() + ".err")) {}

    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }

    // The exit status, or minus the signal that ended the process; absent while it still runs
    // after `timeout`.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout) {
        if (pid_ <= 0 || status_) {
            return status_;
        }
        eventually(timeout, [&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            return status_.has_value();
        });
        return status_;
    }

    // What the child wrote to a standard stream that went to a file; empty for any other.
    [[nodiscard]] std::string standardOutput() const {
        return output_.empty() ? "" : readFile(output_);
    }
    [[nodiscard]] std::string standardError() const {
        return error_.empty() ? "" : readFile(error_);
    }

private:
    std::filesystem::path output_;  // empty when the output goes elsewhere
    std::filesystem::path error_;   // empty when the error goes elsewhere
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace orrelin::testing
