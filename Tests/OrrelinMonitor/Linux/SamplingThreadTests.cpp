// The monitor's sampling thread on this machine: every sample of a run is taken on one thread
// that waits between samples (the process has the same threads after the fifth sample as after
// the first), each sample is announced on the descriptor and only then, and the thread is gone
// once its owner is, also when the owner leaves a sample untaken; a sample asked for a later time
// is taken at that time.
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

// A sample asked for a later time is announced no sooner than that time and soon after it,
// whether the thread sleeps with no time of its own, on a guess later than the request (which
// must then wake it) or on one earlier (which it must not take for the request's time).
TEST(SamplingThreadTests, TakesEachSampleAtTheTimeItWasAskedFor) {
    struct Case {
        const char* name;
        SamplingThread::Clock::duration pace;
        std::chrono::milliseconds after;  // the request's time after the previous sample's
    };
    const Case cases[] = {
        {"no pace: asleep until asked", SamplingThread::Clock::duration::zero(), 300ms},
        {"a pace longer than the wait: woken early", 24h, 300ms},
        {"a pace shorter than the wait: sleeps on", 100ms, 400ms},
        {"a request on the pace's time", 300ms, 300ms},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SamplingThread sampler(24h, SensorSource::direct(), row.pace);
        const auto primed = SamplingThread::Clock::now();
        sampler.start(primed);
        ASSERT_TRUE(readable(sampler.readyDescriptor(), 10s));
        static_cast<void>(sampler.take());
        const auto when = primed + row.after;
        sampler.start(when);
        EXPECT_FALSE(readable(sampler.readyDescriptor(), row.after / 3)) << "taken early";
        ASSERT_TRUE(readable(sampler.readyDescriptor(), 10s));
        const auto announced = SamplingThread::Clock::now();
        EXPECT_GE(announced, when);
        EXPECT_LT(announced, when + 5s) << "slept past the request's time";
        EXPECT_TRUE(sampler.take().memory.has_value());
        EXPECT_FALSE(sampler.stop()) << "an idle thread was left running";
    }
}

// Stopping a thread that waits for a request's time ends it at once, without the sample, and
// says that nothing was abandoned; a second stop (the destructor's) has nothing left to do.
TEST(SamplingThreadTests, StoppingWhileASampleWaitsForItsTimeJoinsTheThread) {
    const long before = threadCount();
    SamplingThread sampler(24h, SensorSource::direct(), 1s);
    sampler.start(SamplingThread::Clock::now() + 1h);
    EXPECT_TRUE(sampler.underWay());
    std::this_thread::sleep_for(50ms);  // the thread is asleep until the request's time
    const auto stopping = SamplingThread::Clock::now();
    EXPECT_FALSE(sampler.stop());
    EXPECT_LT(SamplingThread::Clock::now() - stopping, 5s);
    EXPECT_EQ(threadCount(), before) << "the thread was not joined";
    EXPECT_FALSE(readable(sampler.readyDescriptor(), 0ms)) << "sampled although stopped";
    EXPECT_FALSE(sampler.stop());
}

}  // namespace
}  // namespace orrelin::monitor
