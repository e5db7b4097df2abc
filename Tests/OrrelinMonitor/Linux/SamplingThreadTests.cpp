// The monitor's sampling thread on this machine: every sample of a run is taken on one thread
// that waits between samples (the process has the same threads after the fifth sample as after
// the first), each sample is announced on the descriptor and only then, and the thread is gone
// once its owner is, also when the owner leaves a sample untaken.
#include "OrrelinMonitor/SamplingThread.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace orrelin::monitor {
namespace {

using namespace std::chrono_literals;

// The process's threads by their ids.
std::set<std::string> threads() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(task.path().filename().string());
    }
    return ids;
}

long threadCount() {
    return static_cast<long>(threads().size());
}

bool readable(int descriptor, std::chrono::milliseconds within) {
    pollfd entry{descriptor, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(within.count())) == 1;
}

// Waits up to two seconds for the process to have `count` threads or fewer.
bool threadsDropTo(long count) {
    for (int i = 0; i < 200 && threadCount() > count; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return threadCount() <= count;
}

TEST(SamplingThreadTests, TakesEverySampleOnOneThreadThatEndsWithItsOwner) {
    const long before = threadCount();
    std::set<std::string> during;
    {
        SamplingThread sampler(24h, SensorSource::direct());
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            EXPECT_FALSE(sampler.underWay());
            sampler.start();
            EXPECT_TRUE(sampler.underWay());
            ASSERT_TRUE(readable(sampler.readyDescriptor(), 10s));
            const SystemSnapshot snapshot = sampler.take();
            EXPECT_FALSE(sampler.underWay());
            EXPECT_TRUE(snapshot.memory.has_value());
            EXPECT_FALSE(readable(sampler.readyDescriptor(), 0ms)) << "announced twice";
            if (round == 0) {
                during = threads();
                EXPECT_GT(static_cast<long>(during.size()), before);
            } else {
                EXPECT_EQ(threads(), during) << "a new thread for this sample";
            }
        }
    }
    EXPECT_TRUE(threadsDropTo(static_cast<long>(during.size()) - 1));
}

TEST(SamplingThreadTests, AnUntakenSampleLeavesNoThreadBehind) {
    const long before = threadCount();
    {
        SamplingThread sampler(24h, SensorSource::direct());
        sampler.start();
        // Left under way: the owner goes without taking it.
    }
    EXPECT_TRUE(threadsDropTo(before));
}

}  // namespace
}  // namespace orrelin::monitor
