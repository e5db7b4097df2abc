/*
 * Launches a child process with its SMC image set through one environment variable, then waits for
 * the feed file it should write. The launch itself happens in the base class, so firstFeed begins
 * by checking that it worked. It polls until the file decodes, then reads the same file again as
 * raw text for the schema check.
 */
#include "Support/HelperProcess.hpp"

#include <fstream>
#include <iterator>
#include <utility>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "Support/JSONSchema.hpp"

namespace orrelin::testing {
namespace {

std::map<std::string, std::string> onImage(std::map<std::string, std::string> environment,
                                           const std::filesystem::path& image) {
    environment["ORRELIN_SMC_IMAGE"] = image.string();
    return withSanitizerSettings(std::move(environment));
}

}  // namespace

HelperProcess::HelperProcess(const std::filesystem::path& executable,
                             const std::filesystem::path& image,
                             std::map<std::string, std::string> environment,
                             const std::filesystem::path& outputStem,
                             std::filesystem::path feedFile,
                             const std::vector<std::string>& arguments)
    : ChildProcess(executable, arguments, onImage(std::move(environment), image), outputStem),
      feedFile_(std::move(feedFile)) {}

::testing::AssertionResult HelperProcess::firstFeed(std::chrono::milliseconds timeout,
                                                    std::optional<SensorFeed>& feed) {
    // Cleared before the start check, so a value left from an earlier call cannot pass for this
    // helper's feed.
    feed.reset();
    if (!started()) {
        return ::testing::AssertionFailure() << "the helper did not start";
    }
    if (eventually(timeout, [&] {
            feed = SensorFeedStore::read(feedFile_);
            return feed.has_value();
        })) {
        // The feed as the helper wrote it, against its schema (a later feed replaces the file
        // whole, so whichever is read now is one of the helper's).
        std::ifstream file(feedFile_, std::ios::binary);
        std::string document((std::istreambuf_iterator<char>(file)), {});
        // The schema check looks only at text up to the last newline; without this one, a feed
        // written on a single unterminated line would be checked as nothing.
        return matchesSchema(document + "\n", JSONSchema::sensorFeed);
    }
    auto failure = ::testing::AssertionFailure()
                   << "no feed at " << feedFile_.string() << " within " << timeout.count() << " ms";
    // A zero wait adds no further delay after the timeout.
    if (const auto status = waitForExit(std::chrono::milliseconds(0))) {
        failure << "; the helper ended with " << *status;
    }
    return failure << "; its standard error:\n" << standardError();
}

}  // namespace orrelin::testing
