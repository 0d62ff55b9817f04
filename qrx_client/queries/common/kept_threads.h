#pragma once

// kept_threads: the threads of one kind that a page starts as often as it is asked (exports,
// cancels) and keeps until they end. Each start first drops the threads that have finished;
// the page's destructor waits for all of them before the members they use go. They are the
// page's workers (start_page_thread): once the page is going they start no more, and what they
// ask of the user-interface thread returns at once, so that wait ends with their requests to
// the server.
//
// Threads: any thread may start, ask and wait. The lock guards the handles only and is held
// for a moment: never while a body runs or while a thread is waited for, so a kept thread may
// start another one of the same kind.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/base/thread.h"
#include "platform/ui/core/worker_tie.h"

namespace ui {
class CWnd;
}

class kept_threads {
public:
    // `page` outlives this object: the page's own member.
    explicit kept_threads(ui::CWnd& page) : m_page(page) {}
    kept_threads(const kept_threads&) = delete;
    kept_threads& operator=(const kept_threads&) = delete;

    // Starts `body` on a page thread of `kind` (its exceptions logged) and keeps it; false when
    // the page is going, or when no thread could be made (logged).
    bool start(std::function<void()> body, ui::worker_kind kind = ui::worker_kind::plain);
    // True while a kept thread has not returned.
    bool any_alive() const;
    // How many threads are kept: those still running and those finished since the last start.
    std::size_t kept() const;
    // Waits until no kept thread runs, a thread started meanwhile included, each wait ending
    // after `timeout_ms`; false when a thread still ran then. On the user-interface thread it
    // keeps serving queued calls while it waits, as the threads' boxes need.
    bool wait_all(int timeout_ms);

private:
    ui::CWnd& m_page;
    mutable std::mutex m_lock;  // guards m_threads
    std::vector<platform::thread_handle> m_threads;
};
