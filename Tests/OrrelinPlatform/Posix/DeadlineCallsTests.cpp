// Calls put on a deadline: a call that returns in time hands back its result; one that does not
// is abandoned, is not started again while it runs, and neither its owner's end nor its own late
// return does harm; the calls left running are bounded in number.
#include "OrrelinPlatform/Posix/DeadlineCalls.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Support/ChildProcess.hpp"

namespace orrelin::platform {
namespace {

using namespace std::chrono_literals;
using orrelin::testing::eventually;

// A stand-in for a call into a file system whose server is gone: it waits until the test opens
// the gate, and counts how often it was started. Shared, so it may outlive the test's frame.
struct Gate {
    std::promise<void> promise;
    std::shared_future<void> opened = promise.get_future().share();
    std::atomic<int> started = 0;
    std::atomic<int> returned = 0;
};

std::function<int()> hangingUntil(const std::shared_ptr<Gate>& gate, int result) {
    return [gate, result] {
        ++gate->started;
        gate->opened.wait();
        ++gate->returned;
        return result;
    };
}

TEST(DeadlineCallsTests, ACallInTimeGivesItsResultAndAFailingOneNone) {
    DeadlineCalls<std::string> calls(30s, 4);
    EXPECT_EQ(calls.call("/", [] { return std::string("answer"); }), "answer");
    EXPECT_EQ(calls.call("/", [] { return std::string("again"); }), "again");
    EXPECT_EQ(calls.call("/", []() -> std::string { throw std::runtime_error("no"); }),
              std::nullopt);
    EXPECT_EQ(calls.pending(), 0u);
}

// The calls a thread has served so far, this one included: 1 on a thread that is new.
int callsOnThisThread() {
    thread_local int calls = 0;
    return ++calls;
}

TEST(DeadlineCallsTests, OneWorkerServesCallAfterCallAndEndsWhenIdleOrAbandoned) {
    DeadlineCalls<int> calls(30s, 4, 100ms);
    EXPECT_EQ(calls.call("/", callsOnThisThread), 1);
    EXPECT_EQ(calls.call("/home", callsOnThisThread), 2);
    EXPECT_EQ(calls.call("/", callsOnThisThread), 3);

    // Idle past its lifetime, the worker has ended; the next call starts another. (The margin
    // is for a loaded machine, where the worker may wake late.)
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(calls.call("/", callsOnThisThread), 1);

    // A worker left behind by a missed deadline serves nothing more.
    auto gate = std::make_shared<Gate>();
    DeadlineCalls<int> hurried(50ms, 4, 30s);
    EXPECT_EQ(hurried.call("/", callsOnThisThread), 1);
    EXPECT_EQ(hurried.call("/mnt/nas",
                           [gate] {
                               gate->opened.wait();
                               return callsOnThisThread();
                           }),
              std::nullopt);
    EXPECT_EQ(hurried.call("/", callsOnThisThread), 1);
    gate->promise.set_value();
    EXPECT_TRUE(eventually(30s, [&] { return hurried.pending() == 0; }));
    EXPECT_EQ(hurried.call("/", callsOnThisThread), 2);
}

TEST(DeadlineCallsTests, ACallPastItsDeadlineIsAbandonedAndNotStartedAgainWhileItRuns) {
    auto gate = std::make_shared<Gate>();
    DeadlineCalls<int> calls(50ms, 4);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(calls.call("/mnt/nas", hangingUntil(gate, 1)), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
    // Asked again while it still runs: left out at once, the call not started a second time.
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(calls.call("/mnt/nas", hangingUntil(gate, 2)), std::nullopt);
    }
    EXPECT_EQ(calls.pending(), 1u);
    // Another key is not held up by it.
    EXPECT_EQ(calls.call("/home", [] { return 3; }), 3);
    EXPECT_TRUE(eventually(30s, [&] { return gate->started == 1; }));

    gate->promise.set_value();
    EXPECT_TRUE(eventually(30s, [&] { return calls.pending() == 0; }));
    // Returned since: its late answer comes at once, and the key is asked anew unwaited.
    EXPECT_EQ(calls.call("/mnt/nas", [] { return 4; }), 1);
    EXPECT_EQ(gate->started, 1);
    // That call returned in time: the key is asked and waited for again.
    EXPECT_TRUE(eventually(30s, [&] { return calls.pending() == 0; }));
    EXPECT_EQ(calls.call("/mnt/nas", [] { return 5; }), 5);
}

// A call that returns after `delay`.
std::function<int()> answeringAfter(std::chrono::milliseconds delay, int result) {
    return [delay, result] {
        std::this_thread::sleep_for(delay);
        return result;
    };
}

// A batch is asked all at once and waited for under one deadline: calls that never return,
// calls that return near the deadline and one that returns just after it cost that deadline
// once, not one each. The late one's answer comes with the next batch, which does not wait for
// it; the ones that never returned are not asked again.
TEST(DeadlineCallsTests, ABatchWaitsOneDeadlineForAllItsCalls) {
    constexpr auto deadline = 300ms;
    auto gate = std::make_shared<Gate>();
    DeadlineCalls<int> calls(deadline, 128);
    const auto batch = [&](int round) {
        std::vector<DeadlineCalls<int>::Call> list;
        for (int i = 0; i < 20; ++i) {
            list.push_back({"dead" + std::to_string(i), hangingUntil(gate, -1)});
        }
        for (int i = 0; i < 5; ++i) {
            list.push_back({"slow" + std::to_string(i), answeringAfter(200ms, 10 * round + i)});
        }
        list.push_back({"late", answeringAfter(450ms, 100 + round)});
        return list;
    };
    using Reply = DeadlineCalls<int>::Reply;
    const auto answersOf = [](const std::vector<Reply>& replies, std::size_t from,
                              std::size_t to) {
        std::vector<std::optional<int>> answers;
        for (std::size_t i = from; i < to; ++i) {
            answers.push_back(replies[i].answered ? replies[i].result : std::optional<int>(-99));
        }
        return answers;
    };

    auto started = std::chrono::steady_clock::now();
    std::vector<Reply> first = calls.callAll(batch(1));
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, deadline);
    EXPECT_LT(took, 2 * deadline);  // a deadline, not a speed: margin for a loaded machine
    EXPECT_EQ(answersOf(first, 0, 20), std::vector<std::optional<int>>(20, -99));
    EXPECT_EQ(answersOf(first, 20, 25),
              (std::vector<std::optional<int>>{10, 11, 12, 13, 14}));
    EXPECT_EQ(answersOf(first, 25, 26), std::vector<std::optional<int>>{-99});
    EXPECT_TRUE(eventually(30s, [&] { return calls.pending() == 20; }));  // the late one is back

    started = std::chrono::steady_clock::now();
    std::vector<Reply> second = calls.callAll(batch(2));
    took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, deadline);  // the slow calls, and not the late one, are waited for
    EXPECT_EQ(answersOf(second, 0, 20), std::vector<std::optional<int>>(20, -99));
    EXPECT_EQ(answersOf(second, 20, 25),
              (std::vector<std::optional<int>>{20, 21, 22, 23, 24}));
    EXPECT_EQ(answersOf(second, 25, 26), std::vector<std::optional<int>>{101});
    EXPECT_EQ(gate->started, 20);  // the dead calls were not asked again

    gate->promise.set_value();
    EXPECT_TRUE(eventually(30s, [&] { return calls.pending() == 0; }));
}

TEST(DeadlineCallsTests, NoMoreThanTheBoundAreLeftRunning) {
    auto gate = std::make_shared<Gate>();
    DeadlineCalls<int> calls(20ms, 2);
    EXPECT_EQ(calls.call("a", hangingUntil(gate, 1)), std::nullopt);
    EXPECT_EQ(calls.call("b", hangingUntil(gate, 1)), std::nullopt);
    // Refused without being started: two are running.
    EXPECT_EQ(calls.call("c", hangingUntil(gate, 1)), std::nullopt);
    EXPECT_EQ(calls.pending(), 2u);
    EXPECT_TRUE(eventually(30s, [&] { return gate->started == 2; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(gate->started, 2);
    gate->promise.set_value();
    EXPECT_TRUE(eventually(30s, [&] { return calls.pending() == 0; }));
}

TEST(DeadlineCallsTests, TheOwnerGoesWithoutWaitingAndALateReturnDoesNoHarm) {
    auto gate = std::make_shared<Gate>();
    auto calls = std::make_unique<DeadlineCalls<std::string>>(20ms, 4);
    EXPECT_EQ(calls->call("/mnt/nas",
                          [gate] {
                              gate->opened.wait();
                              ++gate->returned;
                              // Handed over to a block whose owner has gone.
                              return std::string(1000, 'x');
                          }),
              std::nullopt);
    calls.reset();  // returns at once: the gate is still shut
    EXPECT_EQ(gate->returned, 0);
    gate->promise.set_value();
    EXPECT_TRUE(eventually(30s, [&] { return gate->returned == 1; }));
}

}  // namespace
}  // namespace orrelin::platform
