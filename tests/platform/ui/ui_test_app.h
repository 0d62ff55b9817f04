#pragma once

#include <functional>

namespace ui_test {

// Serves the user-interface thread until `done` holds; false after `timeout_ms`.
bool serve_until(const std::function<bool()>& done, int timeout_ms = 5000);
// Runs `work` on a thread of its own while this (user-interface) thread keeps serving it;
// returns when the thread has ended.
void run_worker(const std::function<void()>& work);
// Deletes widgets whose deletion was deferred.
void flush_deferred();

}  // namespace ui_test
