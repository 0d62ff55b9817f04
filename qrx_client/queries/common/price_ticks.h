#pragma once

// price_tick_worker: one thread that hands pushed quotes on, latest first-come. The quote
// parser pushes every quote of a product a page holds; the worker takes what has arrived since
// its last round and hands it on as one batch, each product once with its latest prices, in
// the order the products first arrived. A burst of quotes therefore costs the parser a moment
// under a small lock each and the page one round per batch, and an older quote can never
// overwrite a newer one.
//
// Threads: push from any thread, never waiting for the worker; the batches run on the
// worker's own thread. stop (also from the destructor) ends the worker after the batch it is
// running; on the user-interface thread it keeps serving queued calls while it waits.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/thread.h"

struct price_tick {
    std::string code;
    double sell = 0;  // the customer sell price
    double buy = 0;   // the customer buy price
    int decimals = 0;
};

class price_tick_worker {
public:
    using handler = std::function<void(const std::vector<price_tick>& batch)>;

    explicit price_tick_worker(handler apply);
    price_tick_worker(const price_tick_worker&) = delete;
    price_tick_worker& operator=(const price_tick_worker&) = delete;
    ~price_tick_worker();

    // Keeps the quote as its product's latest and wakes the worker (started on first use).
    // False after stop or when no thread could be made (logged).
    bool push(const price_tick& tick);
    // Ends the worker; later pushes are refused.
    void stop();
    // The kernel's id of the worker thread; 0 before the first push.
    pid_t thread_id() const;

private:
    void run();

    const handler m_apply;
    mutable std::mutex m_lock;  // guards everything below
    std::condition_variable m_wake;
    std::vector<price_tick> m_pending;  // one per product, in order of first arrival
    bool m_stopping = false;
    platform::thread_handle m_thread;
};
