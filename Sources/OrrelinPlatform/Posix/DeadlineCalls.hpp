// Calls that can block forever, put on a deadline. Asking a network or FUSE file system for its
// capacity (statvfs on Linux, a volume's resource values on macOS) waits in the kernel for its
// server, and a server that is gone never answers: the caller would sleep, deaf to everything,
// until it is killed. No system call offers a timeout for that, so the only way to stop waiting
// is to wait somewhere else: the call runs on a worker thread of its own, and the caller waits
// for it only until the deadline.
//
// A batch of calls is asked all at once, each on a worker of its own, and waited for under one
// deadline for the whole batch: twenty dead volumes cost one deadline, not twenty. A call that
// missed its deadline is not asked again until it has returned; when it returns, its late answer
// is kept and handed out by the next batch in place of asking and waiting again, and that key is
// asked anew in the background, not waited for, until a call of it returns within the deadline.
// So a volume that answers just too late costs one deadline once and shows from then on.
//
// These workers are the only threads the library starts, and only for that. A worker serves call
// after call, so that listing ten volumes, or refreshing them every second, starts no thread at
// all once they run; it ends after `idleLifetime` without a call, so that an owner asking once a
// minute keeps no thread between its calls. A worker whose call misses its deadline is left to
// finish that call and end. The workers left so are bounded: at most one per key and at most
// `maximumPending` in all. Every worker is detached and shares nothing with its owner but a
// small block of its own, so neither destroying the owner nor ending the process waits for one:
// a worker still stuck in the kernel is killed with the process (FUSE and NFS waits are
// killable), and one that comes back later frees its block and ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace orrelin::platform {

template <typename Result>
class DeadlineCalls {
public:
    // How long a worker waits for the next call before it ends.
    static constexpr std::chrono::seconds defaultIdleLifetime{10};

    // One call of a batch: the key that names what it asks (a mount point), and the work.
    // `work` must own everything it touches: it may outlive this object.
    struct Call {
        std::string key;
        std::function<Result()> work;
    };

    // The outcome of one call. `answered` false: no answer within the deadline (missed now, or
    // still pending from an earlier batch, or no thread to be had).
    // Answered without a result: the work threw.
    struct Reply {
        std::optional<Result> result;
        bool answered = false;
    };

    // Calls that wait up to `deadline` for their work, with at most `maximumPending` calls
    // left running past their deadline at any time.
    DeadlineCalls(std::chrono::steady_clock::duration deadline, std::size_t maximumPending,
                  std::chrono::steady_clock::duration idleLifetime = defaultIdleLifetime)
        : deadline_(deadline), maximumPending_(maximumPending), idleLifetime_(idleLifetime) {}
    // Lets the idle workers end now and abandons the calls still pending; their workers end on
    // their own.
    ~DeadlineCalls() {
        for (const std::shared_ptr<Worker>& worker : idle_) {
            const std::lock_guard lock(worker->mutex);
            worker->retired = true;
            worker->wake.notify_one();
        }
    }
    DeadlineCalls(const DeadlineCalls&) = delete;
    DeadlineCalls& operator=(const DeadlineCalls&) = delete;

    // Runs the calls on as many workers at once as may be left stuck (`maximumPending` less the
    // calls still pending; the rest of the calls wait their turn), and waits at most one deadline
    // for them all, from when this is called. A key whose earlier call is still running is not
    // asked again (unanswered at once); a key whose earlier call has returned late since gets
    // that answer, and is asked anew without being waited for. The keys of one batch are
    // distinct. Not for concurrent use of one object.
    [[nodiscard]] std::vector<Reply> callAll(std::vector<Call> calls) {
        const auto deadline = std::chrono::steady_clock::now() + deadline_;
        collectLateAnswers();
        std::vector<Reply> replies(calls.size());
        auto board = std::make_shared<Board>();
        board->deadline = deadline_;
        std::vector<std::shared_ptr<Item>> waited(calls.size());
        std::vector<std::shared_ptr<Item>> background;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            Call& call = calls[i];
            if (pending_.contains(call.key)) {
                continue;  // still out: unanswered
            }
            auto item = std::make_shared<Item>();
            item->key = call.key;
            item->work = std::move(call.work);
            if (const auto late = lateAnswers_.find(call.key); late != lateAnswers_.end()) {
                // Answered late last time: that answer now, and asked again unwaited, first.
                replies[i] = {std::move(late->second), true};
                lateAnswers_.erase(late);
                board->queue.push_front(item);
                background.push_back(std::move(item));
            } else {
                item->waited = true;
                board->queue.push_back(item);
                ++board->waitedFor;
                waited[i] = std::move(item);
            }
        }
        // Every worker may be left stuck in a call: no more than the bound allows.
        const std::size_t room =
            maximumPending_ > pending_.size() ? maximumPending_ - pending_.size() : 0;
        const std::size_t workerCount = std::min(board->queue.size(), room);
        std::vector<std::shared_ptr<Worker>> workers;
        workers.reserve(workerCount);
        while (workers.size() < workerCount) {
            std::shared_ptr<Worker> worker = serveBoard(board);
            if (!worker) {
                break;  // no thread to be had: better no answer than an endless wait
            }
            workers.push_back(std::move(worker));
        }

        std::unique_lock lock(board->mutex);
        if (!workers.empty()) {
            board->done.wait_until(lock, deadline,
                                   [&] { return board->answered == board->waitedFor; });
        }
        // The owner waits no more; the calls not begun yet are still begun, one after another,
        // by the batch's workers, which then end.
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (waited[i] && waited[i]->finished) {
                replies[i] = {std::move(waited[i]->result), true};
            }
        }
        const bool queued = !board->queue.empty();
        for (std::shared_ptr<Item>* each : itemsOf(waited, background)) {
            Item& item = **each;
            if (!item.finished && (item.begun || !workers.empty())) {
                pending_.emplace(item.key, Pending{board, std::move(*each)});  // collected later
            } else if (item.finished && !item.inTime && !item.waited) {
                keepLateAnswer(item.key, std::move(item.result));
            }
        }
        std::vector<bool> busy;
        busy.reserve(workers.size());
        for (const std::shared_ptr<Worker>& worker : workers) {
            busy.push_back(worker->busy || queued);
        }
        lock.unlock();
        for (std::size_t k = 0; k < workers.size(); ++k) {
            if (busy[k]) {
                const std::lock_guard workerLock(workers[k]->mutex);
                workers[k]->retired = true;  // it ends once its call returns
            } else {
                idle_.push_back(std::move(workers[k]));
            }
        }
        return replies;
    }

    // One call of `key`, as a batch of one: its result when it returns within the deadline (or,
    // without waiting, the late answer of the previous call); absent when it throws, misses the
    // deadline, or its previous call is still running.
    [[nodiscard]] std::optional<Result> call(const std::string& key, std::function<Result()> work) {
        std::vector<Call> calls;
        calls.push_back({key, std::move(work)});
        return std::move(callAll(std::move(calls)).front().result);
    }

    // The calls that missed their deadline and have not returned yet.
    [[nodiscard]] std::size_t pending() {
        collectLateAnswers();
        return pending_.size();
    }

private:
    // One call on its way. Every member but `key` is used under its board's mutex.
    struct Item {
        std::string key;
        std::function<Result()> work;
        std::optional<Result> result;
        bool waited = false;    // counted in its board's waitedFor
        bool begun = false;     // a worker has taken it
        bool finished = false;  // it has returned
        bool inTime = false;    // it returned within the deadline of its own start
    };

    // A batch's calls and what its owner waits on. Every member is used under `mutex`.
    struct Board {
        std::mutex mutex;
        std::condition_variable done;
        std::deque<std::shared_ptr<Item>> queue;
        std::chrono::steady_clock::duration deadline{};
        std::size_t waitedFor = 0;  // the calls the owner waits for
        std::size_t answered = 0;   // of those, the ones that have returned
    };

    // A worker thread. `mutex` guards every member but `busy`, which its board's mutex guards.
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;  // to the worker: a board to serve, or time to end
        std::shared_ptr<Board> board;  // set by the owner, taken by the worker
        bool busy = false;             // in a call
        bool retired = false;          // the owner wants no more of it
        bool ended = false;            // the thread takes no more work
    };

    static std::vector<std::shared_ptr<Item>*> itemsOf(std::vector<std::shared_ptr<Item>>& a,
                                                       std::vector<std::shared_ptr<Item>>& b) {
        std::vector<std::shared_ptr<Item>*> all;
        all.reserve(a.size() + b.size());
        for (auto* list : {&a, &b}) {
            for (std::shared_ptr<Item>& item : *list) {
                if (item) {
                    all.push_back(&item);
                }
            }
        }
        return all;
    }

    // An idle worker, or a new one, set to serve `board`; null when no thread can be started.
    std::shared_ptr<Worker> serveBoard(const std::shared_ptr<Board>& board) {
        while (!idle_.empty()) {
            std::shared_ptr<Worker> worker = std::move(idle_.back());
            idle_.pop_back();
            const std::lock_guard lock(worker->mutex);
            if (!worker->ended) {
                worker->board = board;
                worker->wake.notify_one();
                return worker;
            }
        }
        auto worker = std::make_shared<Worker>();
        worker->board = board;
        try {
            std::thread([worker, idleLifetime = idleLifetime_] { serve(worker, idleLifetime); })
                .detach();
        } catch (const std::system_error&) {
            return nullptr;
        }
        return worker;
    }

    // The worker thread: serves each board it is given (a retired worker the one it has) until
    // it is retired or waits longer than `idleLifetime` for the next.
    static void serve(const std::shared_ptr<Worker>& worker,
                      std::chrono::steady_clock::duration idleLifetime) {
        std::unique_lock lock(worker->mutex);
        while (worker->wake.wait_for(lock, idleLifetime,
                                     [&] { return worker->board != nullptr || worker->retired; }) &&
               worker->board != nullptr) {
            std::shared_ptr<Board> board = std::move(worker->board);
            lock.unlock();
            runCalls(*worker, *board);
            board.reset();
            lock.lock();
        }
        worker->ended = true;
    }

    // Takes the board's calls one after another until none is left.
    static void runCalls(Worker& worker, Board& board) {
        std::unique_lock lock(board.mutex);
        while (!board.queue.empty()) {
            std::shared_ptr<Item> item = std::move(board.queue.front());
            board.queue.pop_front();
            item->begun = true;
            worker.busy = true;
            std::function<Result()> work = std::move(item->work);
            lock.unlock();
            const auto started = std::chrono::steady_clock::now();
            std::optional<Result> result;
            try {
                result.emplace(work());
            } catch (...) {
                // Nothing to hand back: the caller sees no result.
            }
            work = nullptr;  // what the work owns goes before the owner can be told
            const bool inTime = std::chrono::steady_clock::now() - started <= board.deadline;
            lock.lock();
            item->result = std::move(result);
            item->finished = true;
            item->inTime = inTime;
            worker.busy = false;
            if (item->waited) {
                ++board.answered;
                board.done.notify_all();
            }
        }
    }

    void keepLateAnswer(const std::string& key, std::optional<Result> answer) {
        if (lateAnswers_.size() >= maximumPending_ && !lateAnswers_.contains(key)) {
            lateAnswers_.erase(lateAnswers_.begin());  // of a key long gone, most likely
        }
        lateAnswers_.insert_or_assign(key, std::move(answer));
    }

    // Moves the answers of pending calls that have returned since into lateAnswers_. One that
    // returned within the deadline after all (asked in the background) lets its key be waited
    // for again; its answer is dropped, as the next batch asks afresh.
    void collectLateAnswers() {
        for (auto it = pending_.begin(); it != pending_.end();) {
            const auto& [board, item] = it->second;
            std::unique_lock lock(board->mutex);
            if (!item->finished) {
                ++it;
                continue;
            }
            // A waited-for call here missed its batch's deadline, however long it ran itself.
            if (item->waited || !item->inTime) {
                std::optional<Result> answer = std::move(item->result);
                lock.unlock();
                keepLateAnswer(it->first, std::move(answer));
            } else {
                lock.unlock();
            }
            it = pending_.erase(it);
        }
    }

    // A call left running past its batch's deadline.
    struct Pending {
        std::shared_ptr<Board> board;
        std::shared_ptr<Item> item;
    };

    std::chrono::steady_clock::duration deadline_;
    std::size_t maximumPending_;
    std::chrono::steady_clock::duration idleLifetime_;
    std::vector<std::shared_ptr<Worker>> idle_;  // the workers free for the next batch
    std::map<std::string, Pending> pending_;
    std::map<std::string, std::optional<Result>> lateAnswers_;
};

}  // namespace orrelin::platform
