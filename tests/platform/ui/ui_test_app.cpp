#include "tests/platform/ui/ui_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/ui/ui_thread.h"

namespace ui_test {
namespace {

// One application object for the whole program, made on the main thread, which every test
// runs on: that thread is the user-interface thread.
class application_environment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override {
        flush_deferred();
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new application_environment);

}  // namespace

bool serve_until(const std::function<bool()>& done, int timeout_ms) {
    return ui::wait_serving(done, timeout_ms);
}

void run_worker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    ASSERT_TRUE(serve_until([&] { return done.load(); }, 20000));
    worker.join();
}

void flush_deferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace ui_test
