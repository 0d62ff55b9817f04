/*
 * Copy-on-write holder: readers copy the shared pointer under the mutex and keep that call set
 * alive while they use it; update edits a copy and swaps it in.
 */
#include "qrx_client/frame/session_views.h"

std::shared_ptr<const session_view_calls> session_views::calls() const {
    std::lock_guard lock(mutex_);
    return current_;
}

// `change` runs with mutex_ held, so it must not call calls() or update, which lock it again.
void session_views::update(const std::function<void(session_view_calls&)>& change) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<session_view_calls>(*current_);
    change(*next);
    current_ = std::move(next);
}

session_views& get_session_views() {
    static session_views instance;
    return instance;
}
