/*
 * Runs the quotes pushed from any thread through one lazily started worker thread. push either
 * replaces the pending entry with the same code or appends a new one, all under m_lock, and then
 * wakes run. run swaps out the whole pending list and hands it to m_apply outside the lock. stop
 * sets m_stopping and joins the thread. Quotes still pending when stop runs are dropped, not
 * applied.
 */
#include "qrx_client/queries/common/price_ticks.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/queries/common/list_page.h"

namespace {

// Every failure of m_apply goes to the error log with this file and line.
void log_tick_failure(const char* what) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                       "price ticks: %s", what);
}

}  // namespace

price_tick_worker::price_tick_worker(handler apply) : m_apply(std::move(apply)) {}

price_tick_worker::~price_tick_worker() { stop(); }

bool price_tick_worker::push(const price_tick& tick) {
    std::lock_guard lock(m_lock);
    if (m_stopping) {
        return false;
    }
    // The first push starts the thread while holding m_lock. run takes the same lock, so it can
    // only begin waiting after push has released it.
    if (!m_thread.valid()) {
        m_thread = start_logged_thread([this] { run(); });
        if (!m_thread.valid()) {
            return false;
        }
    }
    // Replacing the entry in place keeps the product at its first-arrival position. For example,
    // pushes of A, B, A leave the batch as A (second quote), B.
    const auto same = std::find_if(m_pending.begin(), m_pending.end(),
                                   [&](const price_tick& t) { return t.code == tick.code; });
    if (same != m_pending.end()) {
        *same = tick;
    } else {
        m_pending.push_back(tick);
    }
    m_wake.notify_one();
    return true;
}

void price_tick_worker::run() {
    std::vector<price_tick> batch;
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            // The predicate guards against spurious wakeups. A stop request wins even over a
            // non-empty pending list.
            m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
            if (m_stopping) {
                return;
            }
            batch.clear();
            // The swap leaves m_pending holding the cleared old batch, so its capacity is reused.
            batch.swap(m_pending);
        }
        // A batch that fails is logged; the next quotes still come through.
        try {
            m_apply(batch);
        } catch (const std::exception& e) {
            log_tick_failure(e.what());
        } catch (...) {
            log_tick_failure("unknown exception");
        }
    }
}

void price_tick_worker::stop() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_wake.notify_one();
    }
    // The batch the worker runs may wait for the user-interface thread.
    if (ui::is_ui_thread()) {
        // Serving queued calls here lets a running batch that waits for the user-interface thread
        // finish, so the join cannot deadlock.
        ui::wait_serving([this] { return !m_thread.alive(); }, 120000);
    }
    m_thread.wait(120000);
}

pid_t price_tick_worker::thread_id() const {
    // The lock is needed because push may assign m_thread at the same moment.
    std::lock_guard lock(m_lock);
    return m_thread.id();
}
