// The application run loop: the timer schedule (fixed grid, missed ticks skipped), tolerance as
// timer slack, and termination requests, first on a clock the test moves, then on the machine.
#include "OrrelinSensors/Linux/ApplicationSystem.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace orrelin::sensors {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// What the fake system saw and what it does: time moves only in waits, each wait oversleeps its
// deadline by `lateness`, and the wait after `waits` of them reports termination.
struct FakeState {
    nanoseconds now{0};
    nanoseconds lateness{0};
    std::size_t waits = 0;
    std::vector<nanoseconds> deadlines;
    std::vector<nanoseconds> slacks;
};

class FakeRunLoopSystem final : public RunLoopSystem {
public:
    explicit FakeRunLoopSystem(std::shared_ptr<FakeState> state) : state_(std::move(state)) {}

    nanoseconds now() override { return state_->now; }

    bool waitUntil(nanoseconds deadline) override {
        state_->deadlines.push_back(deadline);
        if (state_->deadlines.size() > state_->waits || deadline == forever) {
            return true;
        }
        state_->now = std::max(state_->now, deadline + state_->lateness);
        return false;
    }

    void setTimerSlack(nanoseconds slack) override { state_->slacks.push_back(slack); }

private:
    std::shared_ptr<FakeState> state_;
};

class ApplicationTests : public ::testing::Test {
protected:
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    Application application{std::make_unique<FakeRunLoopSystem>(state)};
};

TEST_F(ApplicationTests, FiresOnAFixedScheduleAndSkipsMissedTicks) {
    struct Row {
        const char* name;
        nanoseconds lateness;
        std::map<int, nanoseconds> work;  // fire number -> how long that call takes
        std::vector<nanoseconds> deadlines;
        std::vector<nanoseconds> fires;  // the time each call began
    };
    const Row rows[] = {
        {"on time", 0s, {}, {12s, 14s, 16s, 18s}, {12s, 14s, 16s, 18s}},
        {"late wake-ups do not drift",
         300ms,
         {},
         {12s, 14s, 16s, 18s},
         {12300ms, 14300ms, 16300ms, 18300ms}},
        {"a long call skips ticks", 0s, {{1, 5s}}, {12s, 14s, 20s, 22s}, {12s, 14s, 20s, 22s}},
        {"a call ending on a tick skips it",
         0s,
         {{0, 2s}},
         {12s, 16s, 18s, 20s},
         {12s, 16s, 18s, 20s}},
        {"oversleeping skips ticks",
         4500ms,
         {},
         {12s, 18s, 24s, 30s},
         {16500ms, 22500ms, 28500ms, 34500ms}},
    };
    // The loop's clock is CLOCK_MONOTONIC, which a change of the wall-clock time does not
    // move. Were it stepped anyway, by an hour either way during a fire, the schedule goes on
    // from the new time: no hour without a tick, and no burst of the 1800 ticks skipped.
    const Row steps[] = {
        {"the clock stepped back an hour",
         0s,
         {{1, -1h}},
         {12s, 14s, 14s - 1h + 2s, 14s - 1h + 4s},
         {12s, 14s, 14s - 1h + 2s, 14s - 1h + 4s}},
        {"the clock stepped forward an hour",
         0s,
         {{1, 1h}},
         {12s, 14s, 14s + 1h + 2s, 14s + 1h + 4s},
         {12s, 14s, 14s + 1h + 2s, 14s + 1h + 4s}},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.insert(all.end(), std::begin(steps), std::end(steps));
    for (const Row& row : all) {
        SCOPED_TRACE(row.name);
        auto fake = std::make_shared<FakeState>();
        fake->now = 10s;
        fake->lateness = row.lateness;
        fake->waits = row.deadlines.size();
        Application loop(std::make_unique<FakeRunLoopSystem>(fake));
        std::vector<nanoseconds> fires;
        loop.scheduledTimer(2s, [&] {
            const auto work = row.work.find(static_cast<int>(fires.size()));
            fires.push_back(fake->now);
            if (work != row.work.end()) {
                fake->now += work->second;
            }
        });
        loop.run();
        fake->deadlines.pop_back();  // the wait that ended the loop
        EXPECT_EQ(fake->deadlines, row.deadlines);
        EXPECT_EQ(fires, row.fires);
    }
}

TEST_F(ApplicationTests, AppliesTheStrictestToleranceAsSlackOnce) {
    state->waits = 3;
    const auto relaxed = application.scheduledTimer(2s, [] {});
    const auto strict = application.scheduledTimer(3s, [] {});
    relaxed->setTolerance(500ms);
    strict->setTolerance(100ms);
    application.run();
    EXPECT_EQ(state->slacks, std::vector<nanoseconds>{100ms});

    strict->setTolerance(-1s);  // no negative tolerance
    EXPECT_EQ(strict->tolerance(), 0ns);
}

TEST_F(ApplicationTests, WithoutTimersWaitsForTermination) {
    state->waits = 5;
    application.run();
    EXPECT_EQ(state->deadlines, std::vector<nanoseconds>{RunLoopSystem::forever});
    EXPECT_TRUE(state->slacks.empty());
}

TEST_F(ApplicationTests, ATimerScheduledDuringAFireStartsFromThatMoment) {
    state->waits = 3;
    std::vector<nanoseconds> late;
    application.scheduledTimer(2s, [&] {
        if (late.empty()) {
            state->now += 500ms;
            application.scheduledTimer(3s, [&] { late.push_back(state->now); });
            late.push_back(-1s);  // marks the scheduling
        }
    });
    application.run();
    // Fires of the first timer at 2 s and 4 s; the second was scheduled at 2.5 s.
    EXPECT_EQ(state->deadlines, (std::vector<nanoseconds>{2s, 4s, 5500ms, 6s}));
    EXPECT_EQ(late, (std::vector<nanoseconds>{-1s, 5500ms}));
}

// --- On the machine -------------------------------------------------------------------------

TEST(ApplicationLiveTests, AbsorbsTerminationRequestsAndEndsTheWait) {
    const auto system = makeSystemRunLoop();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(kill(getpid(), signal), 0);  // would end this test program if not absorbed
        EXPECT_TRUE(system->waitUntil(RunLoopSystem::forever));
        // The request was consumed: the next wait runs to its deadline.
        const nanoseconds deadline = system->now() + 20ms;
        EXPECT_FALSE(system->waitUntil(deadline));
        EXPECT_GE(system->now(), deadline);
    }
}

TEST(ApplicationLiveTests, SetsTheThreadsTimerSlack) {
    const auto system = makeSystemRunLoop();
    const int original = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    system->setTimerSlack(500ms);
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 500'000'000);
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(original), 0, 0, 0);
}

TEST(ApplicationLiveTests, RunsTimersUntilTerminated) {
    Application application(makeSystemRunLoop());
    constexpr nanoseconds interval = 20ms;
    std::vector<nanoseconds> fires;
    const auto system = makeSystemRunLoop();  // the same clock, for the test's own readings
    const nanoseconds scheduled = system->now();
    application.scheduledTimer(interval, [&] {
        fires.push_back(system->now());
        if (fires.size() == 3) {
            kill(getpid(), SIGTERM);
        }
    });
    application.run();
    ASSERT_EQ(fires.size(), 3u);
    for (std::size_t k = 0; k < fires.size(); ++k) {
        SCOPED_TRACE(k);
        // Never before its slot on the grid; how much later depends on the machine.
        EXPECT_GE(fires[k], scheduled + interval * static_cast<int>(k + 1));
    }
}

TEST(ApplicationLiveTests, AWaitIsNotStretchedByAClockThatStepsBackDuringIt) {
    // The loop's clock steps back an hour while the wait sleeps (a real CLOCK_MONOTONIC never
    // does; a faked one can). The wait still ends when the time asked for has passed, and the
    // timer fires on that wake-up. Run on a thread of its own (whose run loop system takes the
    // termination signals for that thread), so that a wait that did sleep the hour can be ended.
    std::atomic<int> readings{0};
    std::atomic<bool> stepped{false};
    std::atomic<int> fires{0};
    std::promise<pthread_t> started;
    std::packaged_task<void()> loop([&] {
        started.set_value(pthread_self());
        const auto machine = makeSystemRunLoop();
        Application application(makeSystemRunLoop([&] {
            const nanoseconds now = machine->now();
            // Scheduling, the loop's pass and the start of the wait read the true time; every
            // later reading is an hour earlier.
            return ++readings > 3 ? (stepped = true, now - 1h) : now;
        }));
        application.scheduledTimer(20ms, [&] {
            if (++fires == 1) {
                pthread_kill(pthread_self(), SIGTERM);  // the loop's own thread ends it
            }
        });
        application.run();
    });
    std::future<void> done = loop.get_future();
    std::thread thread(std::move(loop));
    const pthread_t looping = started.get_future().get();
    const bool returned = done.wait_for(10s) == std::future_status::ready;
    if (!returned) {
        pthread_kill(looping, SIGTERM);
    }
    thread.join();
    EXPECT_TRUE(returned) << "the wait slept for the clock's step";
    EXPECT_TRUE(stepped);
    EXPECT_EQ(fires, 1);
}

TEST(ApplicationLiveTests, NamesTheRunningExecutable) {
    const auto path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "ApplicationTests");
}

}  // namespace
}  // namespace orrelin::sensors
