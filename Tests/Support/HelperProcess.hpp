// The sensor helper as a real process in a test, started on an SMC image: the one place that
// knows how a helper is pointed at an image and how its first feed is awaited, so that every
// process test starts it the same way.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/SensorFeed.hpp"
#include "Support/ChildProcess.hpp"

namespace orrelin::testing {

class HelperProcess : public ChildProcess {
public:
    // Starts the helper `executable` with `arguments` and `environment` (a sanitized build's
    // settings added), its SMC image `image` whatever the environment named, its standard output
    // and error in "<outputStem>.out" and "<outputStem>.err". `feedFile` is where its feed is
    // expected (the container the environment gives it).
    HelperProcess(const std::filesystem::path& executable, const std::filesystem::path& image,
                  std::map<std::string, std::string> environment,
                  const std::filesystem::path& outputStem, std::filesystem::path feedFile,
                  const std::vector<std::string>& arguments = {});

    // Waits up to `timeout` for the first feed the helper publishes and decodes it into `feed`.
    // Fails when no feed can be read in that time, with the helper's standard error (and its
    // exit status, if it has ended) in the message; `feed` is then left absent.
    [[nodiscard]] ::testing::AssertionResult firstFeed(std::chrono::milliseconds timeout,
                                                       std::optional<SensorFeed>& feed);

private:
    std::filesystem::path feedFile_;
};

}  // namespace orrelin::testing
