/*
 * Sets up one QApplication for the whole test program through a gtest global environment, so the
 * main thread, where every test runs, is the user-interface thread. serve_until and serve_for hand
 * that thread to ui::wait_serving. The worker helpers start a std::thread and keep this thread
 * serving until it ends, so the work can still rely on the user-interface thread. TearDown flushes
 * deferred deletions before the application goes. event_counter counts picked events through an
 * event filter it installs on the watched object.
 */
#include "tests/platform/ui/ui_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "platform/ui/core/ui_thread.h"

namespace ui_test {
namespace {

// One application object for the whole program, made on the main thread, which every test
// runs on: that thread is the user-interface thread.
class application_environment : public ::testing::Environment {
public:
    // argc_ and argv_ are members because QApplication keeps referring to them for as long as it
    // lives.
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override {
        // Deferred deletions run first, while the application still exists to deliver them.
        flush_deferred();
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation; gtest takes ownership of the environment, so the
// pointer only forces the registration to happen.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new application_environment);

}  // namespace

bool serve_until(const std::function<bool()>& done, int timeout_ms) {
    return ui::wait_serving(done, timeout_ms);
}

void serve_for(int ms) {
    // The condition never holds, so this serves the whole span, and the false it returns is
    // ignored.
    serve_until([] { return false; }, ms);
}

void run_worker(const std::function<void()>& work) {
    std::thread worker(work);
    ui::join_serving(worker);
}

bool run_worker_turning(const std::function<void()>& work, const std::function<void()>& each_turn,
                        int timeout_ms) {
    // The worker writes done and this thread reads it inside the predicate, hence the atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool ended = serve_until(
        [&] {
            each_turn();
            return done.load();
        },
        timeout_ms);
    // The thread is joined even after a timeout, because its lambda captures done by reference and
    // must end before this frame does.
    worker.join();
    return ended;
}

void flush_deferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

event_counter::event_counter(QObject* watched, std::function<bool(QObject*, QEvent*)> counts)
    : watched_(watched), counts_(std::move(counts)) {
    watched_->installEventFilter(this);
}

event_counter::~event_counter() {
    if (watched_ != nullptr) {
        watched_->removeEventFilter(this);
    }
}

bool event_counter::eventFilter(QObject* receiver, QEvent* e) {
    // Returning false lets every event go on to its receiver; the counter only watches.
    count += counts_(receiver, e) ? 1 : 0;
    return false;
}

}  // namespace ui_test
