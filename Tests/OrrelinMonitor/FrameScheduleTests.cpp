// The frame schedule: how many frames a command line asks for and when the first is due, and a
// wait that each caught signal ends at once with its own reason.
#include "OrrelinMonitor/FrameSchedule.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace orrelin::monitor {
namespace {

using namespace std::chrono_literals;
using Seconds = FrameSchedule::Seconds;

// Frames written until the schedule wants no more, stopping at `enough`.
std::int64_t framesWanted(FrameSchedule& schedule, std::int64_t enough) {
    std::int64_t written = 0;
    while (schedule.wantsFrame() && written < enough) {
        schedule.frameWritten();
        ++written;
    }
    return written;
}

TEST(FrameSchedule, TakesItsDelaysAndFrameCountFromTheCommandLine) {
    struct Row {
        const char* name;
        std::optional<Seconds> watch;
        std::optional<std::int64_t> count;
        Seconds firstDelay;
        Seconds interval;
        std::int64_t frames;  // 1000: until interrupted
    };
    const Row rows[] = {
        {"a single snapshot", std::nullopt, std::nullopt, 0.5s, 0.5s, 1},
        {"a bare --watch", Seconds(2.0), std::nullopt, 0.5s, 2s, 1000},
        {"a watch shorter than half a second", Seconds(0.1), std::nullopt, 0.1s, 0.1s, 1000},
        {"a watch of exactly half a second", Seconds(0.5), std::nullopt, 0.5s, 0.5s, 1000},
        {"three frames", Seconds(1.0), 3, 0.5s, 1s, 3},
        {"one frame", Seconds(60.0), 1, 0.5s, 60s, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameSchedule schedule(row.watch, row.count);
        EXPECT_EQ(schedule.firstDelay(),
                  std::chrono::duration_cast<FrameSchedule::Clock::duration>(row.firstDelay));
        EXPECT_EQ(schedule.interval(),
                  std::chrono::duration_cast<FrameSchedule::Clock::duration>(row.interval));
        EXPECT_EQ(framesWanted(schedule, 1000), row.frames);
    }
}

TEST(FrameSchedule, WaitsUntilTheFirstFrameIsDue) {
    FrameSchedule schedule(Seconds(0.1), std::nullopt);
    schedule.start();
    const auto started = FrameSchedule::Clock::now();
    EXPECT_EQ(schedule.wait(false), Wake::due);
    EXPECT_GE(FrameSchedule::Clock::now() - started, 100ms - 1ms)
        << "not before the first frame is due";
}

// A frame that came late (its sample waited for a volume) does not make the next one come at
// once, and neither does a priming sample that took longer than the first delay: a sample right
// after another measures its rates over a millisecond.
TEST(FrameSchedule, AfterALateSampleTheNextComesAFullStepLater) {
    struct Row {
        const char* what;
        bool afterPriming;  // the late sample was the priming one, not a frame
        std::chrono::milliseconds atLeast;
    };
    const Row rows[] = {
        {"a late frame: a whole interval", false, 300ms},
        {"a late priming sample: a tenth of the interval", true, 30ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FrameSchedule schedule(Seconds(0.3), std::nullopt);
        schedule.start();
        std::this_thread::sleep_for(700ms);  // longer than the first delay and than an interval
        if (row.afterPriming) {
            schedule.primed();
        } else {
            schedule.frameWritten();
        }
        const auto started = FrameSchedule::Clock::now();
        EXPECT_EQ(schedule.wait(false), Wake::due);
        EXPECT_GE(FrameSchedule::Clock::now() - started, row.atLeast - 1ms);
    }
    // On time, the frames keep their step: a prompt priming sample changes nothing.
    FrameSchedule prompt(Seconds(0.3), std::nullopt);
    prompt.start();
    prompt.primed();
    const auto started = FrameSchedule::Clock::now();
    EXPECT_EQ(prompt.wait(false), Wake::due);
    EXPECT_GE(FrameSchedule::Clock::now() - started, 300ms - 1ms);
}

TEST(FrameSchedule, EachCaughtSignalEndsTheWaitWithItsReason) {
    ASSERT_TRUE(catchSignals());
    struct Row {
        const char* name;
        int signal;
        Wake wake;
    };
    const Row rows[] = {
        {"SIGINT", SIGINT, Wake::interrupted},
        {"SIGTERM", SIGTERM, Wake::terminated},
        {"SIGWINCH", SIGWINCH, Wake::resized},
        // Caught, not acted on: the caller gives the terminal back before it stops.
        {"SIGTSTP", SIGTSTP, Wake::suspended},
        {"SIGCONT", SIGCONT, Wake::continued},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A frame an hour away: only the signal can end this wait.
        FrameSchedule schedule(Seconds(3600.0), std::nullopt);
        schedule.start();
        schedule.frameWritten();
        ASSERT_EQ(raise(row.signal), 0);
        EXPECT_EQ(schedule.wait(false), row.wake);
    }
}

// A stop outweighs a continuation and a resize that came with it; an ending outweighs a stop.
TEST(FrameSchedule, AStopComesAfterAnEndingAndBeforeTheRest) {
    ASSERT_TRUE(catchSignals());
    FrameSchedule schedule(Seconds(3600.0), std::nullopt);
    schedule.start();
    schedule.frameWritten();
    ASSERT_EQ(raise(SIGWINCH), 0);
    ASSERT_EQ(raise(SIGCONT), 0);
    ASSERT_EQ(raise(SIGTSTP), 0);
    EXPECT_EQ(schedule.wait(false), Wake::suspended);
    ASSERT_EQ(raise(SIGTSTP), 0);
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(schedule.wait(false), Wake::interrupted);
}

// stopUntilContinued() stops the process as Ctrl-Z's own action does, so that a shell sees a
// stopped job, and returns once it is continued, with SIGTSTP caught again. In a child, which the
// test stops and continues.
TEST(FrameSchedule, StopsUntilContinuedAndCatchesTheNextStopAgain) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A group of its own, whose parent (this test) is outside it: the kernel discards a
        // stop signal sent to an orphaned group, which a test runner started without a
        // terminal (setsid, CI) may well be. And an end, should the stop never come.
        setpgid(0, 0);
        alarm(30);
        if (!catchSignals()) {
            _exit(2);
        }
        stopUntilContinued();
        FrameSchedule schedule(Seconds(3600.0), std::nullopt);
        schedule.start();
        schedule.frameWritten();
        // The SIGCONT that continued the process wakes the next wait.
        if (schedule.wait(false) != Wake::continued) {
            _exit(3);
        }
        // Caught again: this one only wakes the wait, the process goes on.
        raise(SIGTSTP);
        _exit(schedule.wait(false) == Wake::suspended ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    ASSERT_EQ(kill(child, SIGCONT), 0);
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FrameSchedule, AnInterruptOutweighsAResizeThatCameWithIt) {
    ASSERT_TRUE(catchSignals());
    FrameSchedule schedule(Seconds(3600.0), std::nullopt);
    schedule.start();
    schedule.frameWritten();
    ASSERT_EQ(raise(SIGWINCH), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(schedule.wait(false), Wake::terminated);
}

// Waiting for a sample under way: the schedule's own time plays no part; what is awaited ends
// the wait as soon as its descriptor is readable, and an interrupt ends it first.
TEST(FrameSchedule, WaitsForADescriptorUntilItIsReadableOrASignalComes) {
    ASSERT_TRUE(catchSignals());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    FrameSchedule schedule(Seconds(0.1), std::nullopt);
    schedule.start();  // due in 0.1 s, which does not end this wait
    std::thread done([&] {
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(write(ready[1], "s", 1), 1);
    });
    const auto started = FrameSchedule::Clock::now();
    EXPECT_EQ(schedule.waitReadable(false, ready[0]), Wake::due);
    EXPECT_GE(FrameSchedule::Clock::now() - started, 300ms - 1ms);
    done.join();
    EXPECT_EQ(schedule.waitReadable(false, -1), Wake::due);  // nothing to wait for

    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(schedule.waitReadable(false, ready[0]), Wake::terminated);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
}  // namespace orrelin::monitor
