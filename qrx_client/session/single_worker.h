#pragma once

// A worker thread that runs one task at a time: a start while a task runs is refused. Any
// thread may start a task; the owner's thread joins (serving the user-interface thread's
// queued calls meanwhile when it is that thread), after which no task starts any more.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class single_worker {
public:
    single_worker() = default;
    single_worker(const single_worker&) = delete;
    single_worker& operator=(const single_worker&) = delete;
    ~single_worker() { join(); }

    // Runs `task` on a new thread; false while the previous task runs or after join.
    bool start(std::function<void()> task);
    // Waits for the running task and refuses every later start.
    void join();

private:
    std::mutex mutex_;  // guards worker_ and closed_
    std::thread worker_;
    bool closed_ = false;
    std::atomic<bool> busy_{false};
};
