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

#include "OrrelinSensors/TemporaryDirectory.hpp"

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

class ChildProcess {
public:
    // Starts `program` with `arguments` and exactly `environment`, standard input from
    // /dev/null, output and error in "<outputStem>.out" and "<outputStem>.err".
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::filesystem::path& outputStem)
        : output_(outputStem.string() + ".out"), error_(outputStem.string() + ".err") {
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
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, error_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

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

    [[nodiscard]] std::string standardOutput() const { return readFile(output_); }
    [[nodiscard]] std::string standardError() const { return readFile(error_); }

private:
    std::filesystem::path output_;
    std::filesystem::path error_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace orrelin::testing
