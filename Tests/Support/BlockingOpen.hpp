// Whether a call that opens a named pipe returns by itself: an open() that waits for the pipe's
// writer would otherwise hold the test forever. The call runs on a thread of its own; if it has
// not returned after a generous limit, the test plays the writer to let it go, and says so.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace orrelin::testing {

// True when `call` returned without anyone opening `fifo` for writing.
inline bool returnsWithoutAWriter(const std::filesystem::path& fifo,
                                  const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        // A reader waiting in open() counts as a reader, so this open succeeds and frees it.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    thread.join();
    return returned;
}

}  // namespace orrelin::testing
