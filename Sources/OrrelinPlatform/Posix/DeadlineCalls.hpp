// Calls that can block forever, put on a deadline. Asking a network or FUSE file system for its
// capacity (statvfs on Linux, a volume's resource values on macOS) waits in the kernel for its
// server, and a server that is gone never answers: the caller would sleep, deaf to everything,
// until it is killed. No system call offers a timeout for that, so the only way to stop waiting
// is to wait somewhere else: the call runs on a worker thread of its own, and the caller waits
// for it only until the deadline.
//
// These workers are the only threads the library starts, and only for that. One worker serves
// call after call, so that listing ten volumes, or refreshing them every second, starts no thread
// at all once it runs; it ends after `idleLifetime` without a call, so that an owner asking once
// a minute keeps no thread between its calls. A worker whose call misses its deadline is left to
// finish that call and end, and the next call gets a new worker. The workers left so are bounded:
// at most one per key (a volume whose call is still pending is not asked again, so a dead server
// never collects a thread per sample) and at most `maximumPending` in all. Every worker is
// detached and shares nothing with its owner but a small block of its own, so neither destroying
// the owner nor ending the process waits for one: a worker still stuck in the kernel is killed
// with the process (FUSE and NFS waits are killable), and one that comes back later frees its
// block and ends.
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
    // How long a worker waits for the next call before it ends.
    static constexpr std::chrono::seconds defaultIdleLifetime{10};

    // Calls that wait up to `deadline` for their work, with at most `maximumPending` calls
    // left running past their deadline at any time.
    DeadlineCalls(std::chrono::steady_clock::duration deadline, std::size_t maximumPending,
                  std::chrono::steady_clock::duration idleLifetime = defaultIdleLifetime)
        : deadline_(deadline), maximumPending_(maximumPending), idleLifetime_(idleLifetime) {}
    // Lets the idle worker end now and abandons the calls still pending; their workers end on
    // their own.
    ~DeadlineCalls() {
        if (idle_) {
            const std::lock_guard lock(idle_->mutex);
            idle_->retired = true;
            idle_->wake.notify_one();
        }
    }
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
        std::unique_lock<std::mutex> lock;
        std::shared_ptr<Worker> worker = takeIdleWorker(lock);
        if (!worker) {
            return std::nullopt;  // no thread to be had: better no answer than an endless wait
        }
        worker->work = std::move(work);
        worker->finished = false;
        worker->wake.notify_one();
        if (!worker->done.wait_for(lock, deadline_, [&] { return worker->finished; })) {
            worker->retired = true;  // it ends once the call returns
            lock.unlock();
            pending_.emplace(key, std::move(worker));
            return std::nullopt;
        }
        std::optional<Result> result = std::move(worker->result);
        worker->result.reset();
        lock.unlock();
        idle_ = std::move(worker);
        return result;
    }

    // The calls that missed their deadline and have not returned yet.
    [[nodiscard]] std::size_t pending() {
        forgetFinished();
        return pending_.size();
    }

private:
    // What a worker and its owner share. Every member is used under `mutex`.
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;  // to the worker: work to do, or time to end
        std::condition_variable done;  // to the owner: the work has returned
        std::function<Result()> work;  // set by the owner, taken by the worker
        std::optional<Result> result;
        bool finished = false;  // the latest work has returned
        bool retired = false;   // the owner wants no more of it: end after the work at hand
        bool ended = false;     // the thread takes no more work
    };

    // The worker that waits for work, locked in `lock`: the idle one while it has not ended,
    // else a new one; none when no thread can be started.
    std::shared_ptr<Worker> takeIdleWorker(std::unique_lock<std::mutex>& lock) {
        if (std::shared_ptr<Worker> worker = std::move(idle_)) {
            std::unique_lock idleLock(worker->mutex);
            if (!worker->ended) {
                lock = std::move(idleLock);
                return worker;
            }
        }
        auto worker = std::make_shared<Worker>();
        try {
            std::thread([worker, idleLifetime = idleLifetime_] { serve(*worker, idleLifetime); })
                .detach();
        } catch (const std::system_error&) {
            return nullptr;
        }
        lock = std::unique_lock(worker->mutex);
        return worker;
    }

    // The worker thread: runs each work it is given until it is retired or waits longer than
    // `idleLifetime` for the next.
    static void serve(Worker& worker, std::chrono::steady_clock::duration idleLifetime) {
        std::unique_lock lock(worker.mutex);
        while (worker.wake.wait_for(lock, idleLifetime,
                                    [&] { return worker.work != nullptr || worker.retired; }) &&
               worker.work != nullptr) {
            std::function<Result()> work = std::move(worker.work);
            worker.work = nullptr;
            lock.unlock();
            std::optional<Result> result;
            try {
                result.emplace(work());
            } catch (...) {
                // Nothing to hand back: the caller sees no result, as for a missed deadline.
            }
            work = nullptr;  // what the work owns goes before the owner can be told
            lock.lock();
            worker.result = std::move(result);
            worker.finished = true;
            worker.done.notify_all();
            if (worker.retired) {
                break;
            }
        }
        worker.ended = true;
    }

    void forgetFinished() {
        std::erase_if(pending_, [](const auto& entry) {
            const std::lock_guard lock(entry.second->mutex);
            return entry.second->finished;
        });
    }

    std::chrono::steady_clock::duration deadline_;
    std::size_t maximumPending_;
    std::chrono::steady_clock::duration idleLifetime_;
    std::shared_ptr<Worker> idle_;  // the worker that served the latest call in time, if any
    std::map<std::string, std::shared_ptr<Worker>> pending_;
};

}  // namespace orrelin::platform
