// What a read of every process costs, next to the least the kernel's files can be read for and
// next to the tools people compare a monitor with. Each figure is a ratio measured in the same
// run, since absolute times on a shared machine say little:
// - processSample / processFloor ("vs_floor"): one ProcessSampler sample with a top 10 against
//   plain C that lists /proc through one kept descriptor and reads every pid's owner, stat and
//   statm relative to it, with nothing kept per pid (goal 1.5 or less).
// - psutil ("psutil_vs_orrelin"): the CPU time of one psutil.process_iter(['cpu_percent',
//   'memory_info']) pass in Debian's python3-psutil against the CPU time of one sample (goal 5
//   or more; skipped without python3-psutil).
// - monitorAgainstTop ("top_vs_orrelin"): the CPU time per refresh of `orrelin --watch 1
//   --processes 10` and of `top -b -d 1`, run side by side over the same seconds (goal above 1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "OrrelinCore/Samplers/ProcessSampler.hpp"

extern char** environ;

namespace {

double floorMicroseconds = 0;      // per pass, from processFloor of this run
double sampleCPUMicroseconds = 0;  // CPU time per sample, from processSample of this run

double processCPUMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The floor: the same files, read once each, in plain C.
class ProcFloor {
public:
    ProcFloor() : proc_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~ProcFloor() {
        if (proc_ >= 0) {
            ::close(proc_);
        }
    }
    ProcFloor(const ProcFloor&) = delete;
    ProcFloor& operator=(const ProcFloor&) = delete;

    [[nodiscard]] bool usable() const { return proc_ >= 0; }

    std::uint64_t pass() {
        std::uint64_t sum = 0;
        ::lseek(proc_, 0, SEEK_SET);
        long count = 0;
        while ((count = ::syscall(SYS_getdents64, proc_, entries_.data(), entries_.size())) > 0) {
            for (long at = 0; at < count;) {
                const char* record = entries_.data() + at;
                unsigned short length = 0;
                std::memcpy(&length, record + 16, sizeof length);
                const char* name = record + 19;
                if (name[0] >= '1' && name[0] <= '9') {
                    sum += readPid(name);
                }
                at += length;
            }
        }
        return sum;
    }

private:
    std::uint64_t readPid(const char* pid) {
        char path[40];
        struct stat folder {};
        if (::fstatat(proc_, pid, &folder, AT_SYMLINK_NOFOLLOW) != 0) {
            return 0;
        }
        std::uint64_t sum = folder.st_uid;
        for (const char* file : {"/stat", "/statm"}) {
            std::snprintf(path, sizeof path, "%s%s", pid, file);
            const int fd = ::openat(proc_, path, O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                const ssize_t got = ::pread(fd, buffer_.data(), buffer_.size(), 0);
                sum += got > 0 ? static_cast<unsigned char>(buffer_[0]) : 0;
                ::close(fd);
            }
        }
        return sum;
    }

    int proc_;
    std::array<char, 32768> entries_{};
    std::array<char, 4096> buffer_{};
};

void processFloor(benchmark::State& state) {
    ProcFloor floor;
    if (!floor.usable()) {
        state.SkipWithError("/proc cannot be opened");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(floor.pass());
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    floorMicroseconds = elapsed.count() / static_cast<double>(state.iterations());
}
BENCHMARK(processFloor)->Unit(benchmark::kMicrosecond);

void processSample(benchmark::State& state) {
    orrelin::ProcessSampler sampler(10);
    for (int i = 0; i < 3; ++i) {
        benchmark::DoNotOptimize(sampler.sample());
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCPUMicroseconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampler.sample());
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    const auto iterations = static_cast<double>(state.iterations());
    sampleCPUMicroseconds = (processCPUMicroseconds() - cpuStart) / iterations;
    if (floorMicroseconds > 0) {
        state.counters["vs_floor"] = elapsed.count() / iterations / floorMicroseconds;
    }
    state.counters["cpu_us"] = sampleCPUMicroseconds;
}
BENCHMARK(processSample)->Unit(benchmark::kMicrosecond);

// A program started with its standard output on a descriptor of ours.
struct Child {
    pid_t pid = -1;
};

Child spawn(const std::vector<std::string>& arguments, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Its CPU seconds (user and system), or -1 when it failed.
double cpuSecondsOf(Child child) {
    if (child.pid < 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child.pid, &status, 0, &usage) != child.pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    const auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void psutil(benchmark::State& state) {
    constexpr int passes = 20;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    double microseconds = -1;
    for (auto _ : state) {
        const Child child =
            spawn({"/usr/bin/python3", "-c",
                   "import psutil, time\n"
                   "list(psutil.process_iter(['cpu_percent', 'memory_info']))\n"
                   "start = time.process_time()\n"
                   "for _ in range(" +
                       std::to_string(passes) +
                       "):\n"
                       "    list(psutil.process_iter(['cpu_percent', 'memory_info']))\n"
                       "print((time.process_time() - start) / " +
                       std::to_string(passes) + " * 1e6)\n"},
                  pipeEnds[1]);
        std::array<char, 64> text{};
        const double cpu = cpuSecondsOf(child);
        const ssize_t got = cpu < 0 ? -1 : ::read(pipeEnds[0], text.data(), text.size() - 1);
        if (got <= 0 || std::sscanf(text.data(), "%lf", &microseconds) != 1) {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            state.SkipWithError("python3-psutil is not there");
            return;
        }
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    state.counters["psutil_cpu_us"] = microseconds;
    if (sampleCPUMicroseconds > 0) {
        state.counters["psutil_vs_orrelin"] = microseconds / sampleCPUMicroseconds;
    }
}
BENCHMARK(psutil)->Iterations(1)->Unit(benchmark::kMillisecond);

void monitorAgainstTop(benchmark::State& state) {
#ifdef ORRELIN_MONITOR_EXECUTABLE
    constexpr int refreshes = 6;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    double orrelinSeconds = -1;
    double topSeconds = -1;
    for (auto _ : state) {
        const Child orrelin = spawn({ORRELIN_MONITOR_EXECUTABLE, "--watch", "1", "--processes",
                                     "10", "--count", std::to_string(refreshes)},
                                    devNull);
        const Child top =
            spawn({"/usr/bin/top", "-b", "-d", "1", "-n", std::to_string(refreshes)}, devNull);
        orrelinSeconds = cpuSecondsOf(orrelin);
        topSeconds = cpuSecondsOf(top);
    }
    ::close(devNull);
    if (orrelinSeconds < 0 || topSeconds < 0) {
        state.SkipWithError("orrelin or top did not run");
        return;
    }
    state.counters["orrelin_cpu_ms_per_refresh"] = orrelinSeconds * 1e3 / refreshes;
    state.counters["top_cpu_ms_per_refresh"] = topSeconds * 1e3 / refreshes;
    state.counters["top_vs_orrelin"] = topSeconds / orrelinSeconds;
#else
    state.SkipWithError("built without the monitor");
#endif
}
BENCHMARK(monitorAgainstTop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
