/*
 * Runs each task on a fresh thread, refusing a start while busy_ is set or after join. The
 * finished previous thread is joined before its handle is replaced. join marks the worker closed
 * under the mutex, then waits outside it, so a start made meanwhile is refused rather than left
 * waiting for the lock.
 */
#include "qrx_client/session/single_worker.h"

#include <exception>
#include <utility>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/component/log_handle.h"

bool single_worker::start(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (closed_ || busy_.exchange(true)) {
        return false;
    }
    if (worker_.joinable()) {
        worker_.join();  // its task has ended; the thread is leaving
    }
    worker_ = std::thread([this, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                               "worker task failed: %s", e.what());
        } catch (...) {
            vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                               "worker task failed");
        }
        // Cleared only after the task and any failure log, so a start cannot overlap that logging.
        busy_ = false;
    });
    return true;
}

void single_worker::join() {
    std::thread running;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        running = std::move(worker_);
    }
    if (running.joinable()) {
        ui::join_serving(running);
    }
}
