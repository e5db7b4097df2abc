// Running the built monitor (and the helper) as real processes for the process-level tests: a
// child with its own environment and its output in files, waited for with a time limit and
// killed when a test ends early.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/TemporaryDirectory.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/JSONSchema.hpp"

#ifndef ORRELIN_MONITOR_EXECUTABLE
#error "the process tests run the built monitor, whose path ORRELIN_MONITOR_EXECUTABLE names"
#endif

namespace orrelin::testing {

using Environment = std::map<std::string, std::string>;

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A child of the monitor's tests: the shared child process, keeping a sanitized build's settings.
class MonitorChild : public ChildProcess {
public:
    MonitorChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const Environment& environment, const std::filesystem::path& outputStem)
        : ChildProcess(program, arguments, withSanitizerSettings(environment), outputStem) {}
};

struct Finished {
    std::optional<int> status;  // absent when the process had to be killed
    std::string output;
    std::string error;
};

// Runs the monitor with `arguments` to its end (killed after `timeout`); the JSON lines of a run
// with --json are checked against their schema.
inline Finished runMonitor(const std::vector<std::string>& arguments,
                           const Environment& environment, const std::filesystem::path& scratch,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    static int runs = 0;
    MonitorChild process(ORRELIN_MONITOR_EXECUTABLE, arguments, environment,
                         scratch / ("orrelin-" + std::to_string(++runs)));
    Finished finished;
    finished.status = process.waitForExit(timeout);
    finished.output = process.standardOutput();
    finished.error = process.standardError();
    if (std::find(arguments.begin(), arguments.end(), "--json") != arguments.end()) {
        EXPECT_TRUE(matchesSchema(finished.output, JSONSchema::jsonLine));
    }
    return finished;
}

}  // namespace orrelin::testing
