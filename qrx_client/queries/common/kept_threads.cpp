/*
 * Keeps the handles of a page's threads of one kind in one vector under one lock. start prunes the
 * finished handles before it adds the new one. any_alive and kept only read the vector. wait_all
 * repeatedly takes a copy of the live handles and waits for them outside the lock, until a round
 * finds none left.
 */
#include "qrx_client/queries/common/kept_threads.h"

#include <algorithm>
#include <utility>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/queries/common/list_page.h"

namespace {

// A handle counts as finished once is_thread_alive no longer reports it running.
bool finished(const platform::thread_handle& h) { return !is_thread_alive(&h); }

}  // namespace

bool kept_threads::start(std::function<void()> body, ui::worker_kind kind) {
    std::lock_guard lock(m_lock);
    // Pruning at each start keeps the vector from growing with every export or cancel the page
    // runs.
    std::erase_if(m_threads, finished);
    // When the page is going, start_page_thread returns an invalid handle, so nothing is kept and
    // start reports false.
    platform::thread_handle handle = start_page_thread(m_page, std::move(body), kind);
    if (!handle.valid()) {
        return false;
    }
    m_threads.push_back(std::move(handle));
    return true;
}

bool kept_threads::any_alive() const {
    std::lock_guard lock(m_lock);
    return !std::all_of(m_threads.begin(), m_threads.end(), finished);
}

std::size_t kept_threads::kept() const {
    std::lock_guard lock(m_lock);
    return m_threads.size();
}

bool kept_threads::wait_all(int timeout_ms) {
    for (;;) {
        // Waited for outside the lock: a body may start a thread of the same kind, which the
        // next round finds.
        std::vector<platform::thread_handle> running;
        {
            std::lock_guard lock(m_lock);
            std::erase_if(m_threads, finished);
            running = m_threads;
        }
        if (running.empty()) {
            return true;
        }
        // On the user-interface thread it first serves queued calls until every copied thread ends
        // or the timeout passes. The handle waits that follow then find those threads already
        // ended.
        if (ui::is_ui_thread() &&
            !ui::wait_serving(
                [&running] { return std::all_of(running.begin(), running.end(), finished); },
                timeout_ms)) {
            return false;
        }
        for (const platform::thread_handle& h : running) {
            // Each handle gets its own timeout, so one round may last up to the timeout times the
            // number of threads.
            if (h.wait(timeout_ms) != platform::wait_result::signaled) {
                return false;
            }
        }
    }
}
