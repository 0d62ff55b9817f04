#include "platform/ui/core/ui_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/signal_stack.h"

// Qt hands an event from the posting thread to the receiving one under its own locks, which
// ThreadSanitizer cannot see in an uninstrumented Qt: the hand-over is told to it here, so
// what a worker wrote before posting counts as written before the user-interface thread
// reads it. The receiving side is Qt's hook at the top of QCoreApplication::notify, which
// every event passes before any event filter or receiver reads it.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
namespace {
bool take_over_event(void** notify_arguments) {
    __tsan_acquire(notify_arguments[1]);  // receiver, event, result
    return false;                         // Qt delivers the event as usual
}
void hand_over(QEvent* event) {
    static const bool hooked =
        QInternal::registerCallback(QInternal::EventNotifyCallback, &take_over_event);
    (void)hooked;
    __tsan_release(event);
}
}  // namespace
#define QRX_HAND_OVER(event) hand_over(event)
#else
#define QRX_HAND_OVER(event) static_cast<void>(event)
#endif

namespace ui {
namespace {

QEvent::Type queued_type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Receives every queued event on the user-interface thread. Posting to one receiver keeps
// the order of everything a thread queues; a window that dies meanwhile is looked up, not
// pointed to, when the event is delivered.
class pump final : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == queued_type()) {
            static_cast<queued_event*>(e)->deliver();
            return true;
        }
        return QObject::event(e);
    }
};

struct pump_state {
    std::mutex lock;
    QCoreApplication* app = nullptr;       // the application the pump serves
    QCoreApplication* gone_app = nullptr;  // an application being destroyed, until the next
    pump* receiver = nullptr;
    std::vector<std::function<void()>> shutdown_hooks;
};

pump_state& state() {
    static pump_state* s = new pump_state;  // outlives every static destructor that posts
    return *s;
}

void application_going() {
    pump_state& s = state();
    pump* receiver = nullptr;
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard guard(s.lock);
        receiver = s.receiver;
        s.receiver = nullptr;
        s.gone_app = s.app;
        s.app = nullptr;
        hooks = s.shutdown_hooks;
    }
    // Deleting the receiver destroys what is still queued for it: heap parameters are freed
    // and waiting callers get their broken promise.
    delete receiver;
    for (auto& hook : hooks) {
        hook();
    }
}

// A new application may take the address of one destroyed before it: it is not that one.
void application_coming() {
    std::lock_guard guard(state().lock);
    state().gone_app = nullptr;
}

// Called before the state's lock is taken: Qt runs the routine at once when an application
// exists.
void watch_new_applications() {
    static const bool watched = [] {
        qAddPreRoutine(&application_coming);
        return true;
    }();
    (void)watched;
}

// The receiver for the running application, made on first use by any thread; called with
// the state's lock held.
pump* receiver_for_now() {
    pump_state& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app == s.gone_app || QCoreApplication::closingDown()) {
        return nullptr;
    }
    if (s.app != app) {
        s.receiver = new pump;
        s.receiver->moveToThread(app->thread());
        s.app = app;
        qAddPostRoutine(&application_going);
    }
    return s.receiver;
}

}  // namespace

queued_event::queued_event() : QEvent(queued_type()) {}

bool is_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool post_queued(std::unique_ptr<queued_event> event, int priority) {
    watch_new_applications();
    std::unique_lock held(state().lock);
    pump* receiver = receiver_for_now();
    if (receiver == nullptr) {
        held.unlock();
        event.reset();
        return false;
    }
    // Posting under the lock keeps the receiver alive until Qt owns the event.
    QRX_HAND_OVER(event.get());
    QCoreApplication::postEvent(receiver, event.release(), priority);
    return true;
}

namespace {
// Queued work that nobody waits for: an error it ends with has no caller to reach, so it is
// written to the program's warning output instead of being lost.
class work_event final : public queued_event {
public:
    explicit work_event(std::function<void()> work) : work_(std::move(work)) {}
    void deliver() override {
        try {
            work_();
        } catch (const std::exception& e) {
            qWarning("Queued user-interface work failed: %s", e.what());
        } catch (...) {
            qWarning("Queued user-interface work failed with an exception of no standard class");
        }
    }

private:
    std::function<void()> work_;
};
}  // namespace

bool post_to_ui(std::function<void()> work) {
    return post_queued(std::make_unique<work_event>(std::move(work)));
}

bool wait_serving(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    auto expired = [&] { return timeout_ms >= 0 && clock.elapsed() >= timeout_ms; };
    if (done()) {
        return true;
    }
    if (!is_ui_thread()) {
        while (!done()) {
            if (expired()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Workers finishing post nothing, so a short tick re-checks the condition while the
    // loop serves whatever arrives.
    QEventLoop loop;
    QTimer tick;
    bool held = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || expired()) {
            loop.quit();
        }
    });
    tick.start(1);
    loop.exec();
    return held;
}

void on_ui_shutdown(std::function<void()> hook) {
    std::lock_guard guard(state().lock);
    state().shutdown_hooks.push_back(std::move(hook));
}

namespace detail {
void watch_application() {
    watch_new_applications();
    std::lock_guard guard(state().lock);
    receiver_for_now();
}
}  // namespace detail

void join_serving(std::thread& thread) {
    if (!thread.joinable()) {
        return;
    }
    if (!is_ui_thread()) {
        thread.join();
        return;
    }
    // The join itself runs on a helper thread, which ends right after it; this thread serves
    // the worker meanwhile, so a worker waiting for it still finishes.
    std::atomic<bool> joined{false};
    std::thread joiner([&] {
        const platform::signal_stack_scope stack;
        thread.join();
        joined = true;
    });
    wait_serving([&] { return joined.load(); }, -1);
    joiner.join();
}

}  // namespace ui
