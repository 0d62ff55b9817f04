#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>

namespace ui_test {

// Serves the user-interface thread until `done` holds; false after `timeout_ms`.
bool serve_until(const std::function<bool()>& done, int timeout_ms = 5000);
// Serves the user-interface thread for `ms` milliseconds.
void serve_for(int ms);
// Runs `work` on a thread of its own while this (user-interface) thread keeps serving it;
// returns when the thread has ended.
void run_worker(const std::function<void()>& work);
// The same, calling `each_turn` on this thread at every turn of its serving (to answer the
// dialogs the work shows, say); false when the work took longer than `timeout_ms`, in which
// case this still waits for the thread.
bool run_worker_turning(const std::function<void()>& work, const std::function<void()>& each_turn,
                        int timeout_ms);
// Deletes widgets whose deletion was deferred.
void flush_deferred();

// Counts, while it lives, the events that reach `watched` (the application object: every
// event of the program) and that `counts` picks.
class event_counter final : public QObject {
public:
    event_counter(QObject* watched, std::function<bool(QObject*, QEvent*)> counts);
    ~event_counter() override;
    event_counter(const event_counter&) = delete;
    event_counter& operator=(const event_counter&) = delete;
    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override;

private:
    QPointer<QObject> watched_;  // it may go first
    std::function<bool(QObject*, QEvent*)> counts_;
};

// Picks the paint events.
inline bool is_paint(QObject*, QEvent* e) { return e->type() == QEvent::Paint; }

}  // namespace ui_test
