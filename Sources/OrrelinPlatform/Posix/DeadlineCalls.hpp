// Calls that can block forever, put on a deadline. Asking a network or FUSE file system for its
// capacity (statvfs on Linux, a volume's resource values on macOS) waits in the kernel for its
// server, and a server that is gone never answers: the caller would sleep, deaf to everything,
// until it is killed. No system call offers a timeout for that, so the only way to stop waiting
// is to wait somewhere else: the call runs on a worker thread of its own, and the caller waits
// for it only until the deadline.
//
// These workers are the only threads the library starts, and only for that. They are bounded:
// at most one per key (a volume whose call is still pending is not asked again, so a dead server
// never collects a thread per sample) and at most `maximumPending` in all. They are detached and
// share nothing with their owner but a small block of their own, so neither destroying the
// owner nor ending the process waits for them: a worker still stuck in the kernel is killed with
// the process (FUSE and NFS waits are killable), and one that comes back later frees its block
// and ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace orrelin::platform {

template <typename Result>
class DeadlineCalls {
public:
    // Calls that wait up to `deadline` for their work, with at most `maximumPending` calls
    // left running past their deadline at any time.
    DeadlineCalls(std::chrono::steady_clock::duration deadline, std::size_t maximumPending)
        : deadline_(deadline), maximumPending_(maximumPending) {}
    // Abandons the calls still pending; their workers end on their own.
    ~DeadlineCalls() = default;
    DeadlineCalls(const DeadlineCalls&) = delete;
    DeadlineCalls& operator=(const DeadlineCalls&) = delete;

    // Runs `work` on a worker thread and returns its result, waiting at most the deadline.
    // Absent, without waiting, when the call of the same `key` that missed an earlier deadline
    // is still running (it is not started again), when `maximumPending` calls are still running,
    // or when no thread can be started; absent after the deadline when `work` has not returned
    // by then (its result, when it comes, is dropped). `work` must own everything it touches: it
    // may outlive this object. Not for concurrent use of one object.
    [[nodiscard]] std::optional<Result> call(const std::string& key, std::function<Result()> work) {
        forgetFinished();
        if (pending_.contains(key) || pending_.size() >= maximumPending_) {
            return std::nullopt;
        }
        auto shared = std::make_shared<Shared>();
        try {
            std::thread([shared, work = std::move(work)] {
                std::optional<Result> result;
                try {
                    result.emplace(work());
                } catch (...) {
                    // Nothing to hand back: the caller sees no result, as for a missed deadline.
                }
                const std::lock_guard lock(shared->mutex);
                shared->result = std::move(result);
                shared->finished = true;
                shared->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return std::nullopt;  // no thread to be had: better no answer than an endless wait
        }
        std::unique_lock lock(shared->mutex);
        if (!shared->done.wait_for(lock, deadline_, [&] { return shared->finished; })) {
            lock.unlock();
            pending_.emplace(key, std::move(shared));
            return std::nullopt;
        }
        return std::move(shared->result);
    }

    // The calls that missed their deadline and have not returned yet.
    [[nodiscard]] std::size_t pending() {
        forgetFinished();
        return pending_.size();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result> result;
        bool finished = false;
    };

    void forgetFinished() {
        std::erase_if(pending_, [](const auto& entry) {
            const std::lock_guard lock(entry.second->mutex);
            return entry.second->finished;
        });
    }

    std::chrono::steady_clock::duration deadline_;
    std::size_t maximumPending_;
    std::map<std::string, std::shared_ptr<Shared>> pending_;
};

}  // namespace orrelin::platform
