/*
 * Tests for messages, timers and repaint requests sent to windows from worker threads and from the
 * user-interface thread. Most tests build a CRecorder, act on it from one or more worker threads,
 * then serve the UI queue with ui_test::serve_until until the handlers have recorded what the test
 * waits for. Several tests share the file-wide texts_freed counter, which counts freed string
 * parameters, so each one zeroes it before use. The last group covers post limits, invalidation
 * merging, update locks and coalesced posts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT WM_TAGGED = WM_USER + 1;      // wParam: sender, lParam: sequence number
constexpr UINT WM_ANSWER = WM_USER + 2;      // returns wParam * 2 + 1
constexpr UINT WM_OWNED_TEXT = WM_USER + 3;  // wParam: heap text the handler frees
// Each WM_BATCH handled calls handled() on the recorder's batch_source, so the coalesced_post
// knows its wake-up was consumed.
constexpr UINT WM_BATCH = WM_USER + 4;
constexpr UINT WM_THROW = WM_USER + 5;  // the handler throws

// Atomic because deletions are counted while worker threads post and tests poll it from the UI
// thread; each test that reads it sets it to 0 first.
std::atomic<int> texts_freed{0};
// Has the signature of the freeing callback passed to ui::PostMessage and ui::SendMessage: it
// deletes the std::string whose pointer travels in wParam and counts that deletion.
void free_text(WPARAM w, LPARAM) {
    delete reinterpret_cast<std::string*>(w);
    ++texts_freed;
}

// Records what its handlers receive, so a test can check order, thread and results once it has
// served the queue.
class CRecorder : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> tagged;
    std::vector<UINT_PTR> timer_ticks;
    // Sticky: once any handler runs off the UI thread it stays false, so one check at the end
    // covers every call.
    bool all_on_ui_thread = true;
    std::string last_text;
    int batches = 0;
    // Must be set before any WM_BATCH arrives, because OnBatch dereferences it without a null
    // check.
    coalesced_post* batch_source = nullptr;

    // ASSERT_TRUE in a void helper returns only from create, so a test that calls it goes on with
    // an uncreated window.
    void create() {
        ASSERT_TRUE(CreateEx(0, "recorder", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    }

protected:
    LRESULT OnTagged(WPARAM w, LPARAM l) {
        note_thread();
        tagged.emplace_back(w, l);
        return 0;
    }
    // For example, wParam 20 gives 41 and wParam 1 gives 3.
    LRESULT OnAnswer(WPARAM w, LPARAM) {
        note_thread();
        return static_cast<LRESULT>(w * 2 + 1);
    }
    // Takes ownership of the string: it copies the text and frees it itself, so a delivered
    // message is freed once, here.
    LRESULT OnOwnedText(WPARAM w, LPARAM) {
        auto* text = reinterpret_cast<std::string*>(w);
        last_text = *text;
        free_text(w, 0);
        return 1;
    }
    LRESULT OnBatch(WPARAM, LPARAM) {
        batch_source->handled();
        ++batches;
        return 0;
    }
    // wParam 0 throws a std::runtime_error whose text the log check looks for; any other value
    // throws an int, which carries no text.
    LRESULT OnThrow(WPARAM w, LPARAM) {
        if (w == 0) {
            throw std::runtime_error("order table gone");
        }
        throw 7;
    }
    // The throwing timer is killed before the throw, so it fires once and adds exactly one logged
    // line.
    void OnTimer(UINT_PTR id) {
        note_thread();
        timer_ticks.push_back(id);
        if (id == throwing_timer) {
            KillTimer(id);
            throw std::out_of_range("no such product");
        }
    }
    void note_thread() { all_on_ui_thread = all_on_ui_thread && is_ui_thread(); }

public:
    // 0 means no timer throws; SetTimer refuses id 0, so no real timer matches it.
    UINT_PTR throwing_timer = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecorder, CWnd)
ON_MESSAGE(WM_TAGGED, &CRecorder::OnTagged)
ON_MESSAGE(WM_ANSWER, &CRecorder::OnAnswer)
ON_MESSAGE(WM_OWNED_TEXT, &CRecorder::OnOwnedText)
ON_MESSAGE(WM_BATCH, &CRecorder::OnBatch)
ON_MESSAGE(WM_THROW, &CRecorder::OnThrow)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Messaging, PostsFromSeveralWorkersArriveInPerSenderOrder) {
    // 4 senders × 500 posts = 2000 messages; only the order within each sender is checked, since
    // senders may interleave freely.
    CRecorder wnd;
    wnd.create();
    constexpr int senders = 4;
    constexpr int per_sender = 500;
    std::vector<std::thread> workers;
    for (int s = 0; s < senders; ++s) {
        workers.emplace_back([&, s] {
            for (int i = 0; i < per_sender; ++i) {
                EXPECT_TRUE(
                    ui::PostMessage(wnd.GetSafeHwnd(), WM_TAGGED, static_cast<WPARAM>(s), i));
            }
        });
    }
    // The queue is served while the workers are still posting; they are joined only after every
    // message has arrived.
    ASSERT_TRUE(ui_test::serve_until([&] { return wnd.tagged.size() == senders * per_sender; }));
    for (auto& w : workers) {
        w.join();
    }
    // next[s] holds the sequence number expected next from sender s; each record must equal it and
    // then advances it by one.
    std::vector<LPARAM> next(senders, 0);
    for (const auto& [sender, seq] : wnd.tagged) {
        EXPECT_EQ(seq, next[sender]) << "sender " << sender;
        next[sender] = seq + 1;
    }
    EXPECT_TRUE(wnd.all_on_ui_thread);
}

TEST(Messaging, SendFromWorkerRunsOnUiThreadAndReturnsTheHandlersValue) {
    CRecorder wnd;
    wnd.create();
    std::atomic<bool> done{false};
    LRESULT answer = 0;
    std::thread worker([&] {
        // A send from a worker blocks until the UI thread runs the handler, which is why the main
        // thread must serve the queue until done.
        answer = wnd.SendMessage(WM_ANSWER, 20);
        done = true;
    });
    ASSERT_TRUE(ui_test::serve_until([&] { return done.load(); }));
    worker.join();
    // 20 * 2 + 1 = 41, the handler's value, carried back to the worker.
    EXPECT_EQ(answer, 41);
    EXPECT_TRUE(wnd.all_on_ui_thread);
    // On the user-interface thread a send is a direct call.
    EXPECT_EQ(wnd.SendMessage(WM_ANSWER, 1), 3);
}

TEST(Messaging, DeadWindowAnswersNothingAndFreesOwnedParameters) {
    CRecorder wnd;
    wnd.create();
    const HWND dead = wnd.GetSafeHwnd();
    ASSERT_TRUE(wnd.DestroyWindow());
    EXPECT_FALSE(IsWindow(dead));
    // Reset here because another test may have left the counter nonzero.
    texts_freed = 0;
    std::thread worker([&] {
        // A send to a dead window runs no handler and answers 0.
        EXPECT_EQ(ui::SendMessage(dead, WM_ANSWER, 5), 0);
        // The send fails and still frees its parameter through the callback.
        EXPECT_EQ(ui::SendMessage(dead, WM_OWNED_TEXT,
                                  reinterpret_cast<WPARAM>(new std::string("a")), 0, &free_text),
                  0);
        // A failed post also frees its parameter, so neither string leaks.
        EXPECT_FALSE(ui::PostMessage(
            dead, WM_OWNED_TEXT, reinterpret_cast<WPARAM>(new std::string("b")), 0, &free_text));
    });
    // Both strings, "a" and "b", are freed before the test goes on.
    ASSERT_TRUE(ui_test::serve_until([&] { return texts_freed == 2; }));
    worker.join();
    // The CWnd wrappers answer the same way for their destroyed window: 0 for a send, false for a
    // post.
    EXPECT_EQ(wnd.SendMessage(WM_ANSWER, 5), 0);
    EXPECT_FALSE(wnd.PostMessage(WM_ANSWER));
}

// A post accepted while the window lived must still be freed when the window is gone by the time
// the queue is served.
TEST(Messaging, WindowThatDiesBeforeDeliveryFreesThePostedParameter) {
    auto wnd = std::make_unique<CRecorder>();
    wnd->create();
    texts_freed = 0;
    ASSERT_TRUE(ui::PostMessage(wnd->GetSafeHwnd(), WM_OWNED_TEXT,
                                reinterpret_cast<WPARAM>(new std::string("late")), 0, &free_text));
    // Destroys the window with WM_OWNED_TEXT still waiting in the queue.
    wnd.reset();  // destroyed before the queue is served
    ASSERT_TRUE(ui_test::serve_until([] { return texts_freed == 1; }));

    // Contrast case: on a live window the handler frees the string and the callback does not run,
    // so the count reaches 2, not 3.
    CRecorder alive;
    alive.create();
    ASSERT_TRUE(ui::PostMessage(alive.GetSafeHwnd(), WM_OWNED_TEXT,
                                reinterpret_cast<WPARAM>(new std::string("\xD6\xD0")), 0,
                                &free_text));
    ASSERT_TRUE(ui_test::serve_until([&] { return !alive.last_text.empty(); }));
    EXPECT_EQ(alive.last_text, "\xD6\xD0");
    EXPECT_EQ(texts_freed, 2);  // once, by the handler
}

TEST(Messaging, TimerSetFromWorkerFiresOnUiThreadUntilKilled) {
    CRecorder wnd;
    wnd.create();
    // SetTimer returns the id it was given.
    ui_test::run_worker([&] { EXPECT_EQ(wnd.SetTimer(7, 5), 7u); });
    ASSERT_TRUE(ui_test::serve_until([&] { return wnd.timer_ticks.size() >= 3; }));
    ui_test::run_worker([&] { EXPECT_TRUE(wnd.KillTimer(7)); });
    // Tick count at the moment of the kill; serving 60 ms afterwards must add none.
    const std::size_t ticks = wnd.timer_ticks.size();
    ui_test::serve_for(60);
    EXPECT_EQ(wnd.timer_ticks.size(), ticks);
    EXPECT_TRUE(wnd.all_on_ui_thread);
    for (UINT_PTR id : wnd.timer_ticks) {
        EXPECT_EQ(id, 7u);
    }
    // The timer is already gone, so a second kill fails.
    EXPECT_FALSE(wnd.KillTimer(7));
}

TEST(Messaging, TimerIntervalsBeyondTheSystemsBoundsAreClamped) {
    CRecorder wnd;
    wnd.create();
    // 0xFFFFFFFF is clamped to the system's upper bound, so the id comes back instead of 0.
    EXPECT_EQ(wnd.SetTimer(1, 0xFFFFFFFFu), 1u);  // the longest interval, not a failure
    EXPECT_TRUE(wnd.KillTimer(1));
    // An interval of 0 is raised to the smallest allowed one; the timer still ticks, which the
    // wait below checks.
    EXPECT_EQ(wnd.SetTimer(2, 0), 2u);  // the shortest interval, not a busy loop
    ASSERT_TRUE(ui_test::serve_until([&] { return !wnd.timer_ticks.empty(); }));
    EXPECT_TRUE(wnd.KillTimer(2));
}

// A window timer is known by the id it was set with: WM_TIMER carries it and KillTimer takes
// it. Id 0 is not a timer id, so it is refused rather than answered with a value that names
// no timer.
TEST(Messaging, TimerIdZeroIsRefusedAndEveryReturnedIdKillsItsTimer) {
    CRecorder wnd;
    wnd.create();
    // Id 0 gives 0 back and sets nothing, so 40 ms of serving brings no tick.
    EXPECT_EQ(wnd.SetTimer(0, 5), 0u);
    ui_test::serve_for(40);
    EXPECT_TRUE(wnd.timer_ticks.empty());
    EXPECT_FALSE(wnd.KillTimer(0));

    const UINT_PTR id = wnd.SetTimer(3, 5);
    EXPECT_EQ(id, 3u);
    EXPECT_TRUE(wnd.KillTimer(id));
}

TEST(Messaging, InvalidatingAnEmptyRectangleRepaintsNothing) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "painted", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    ui_test::event_counter counter(wnd.GetQWidget(), &ui_test::is_paint);
    // Serves 30 ms so earlier paints are finished, zeroes the counter, acts, then serves 30 ms and
    // returns how many paints came.
    const auto paints_after = [&](const std::function<void()>& invalidate) {
        ui_test::serve_for(30);  // earlier paints are done with
        counter.count = 0;
        invalidate();
        ui_test::serve_for(30);
        return counter.count;
    };
    // Zero width and zero height.
    const RECT empty{10, 10, 10, 10};
    // 20 wide but 0 high, which is still empty.
    const RECT flat{10, 10, 30, 10};
    EXPECT_EQ(paints_after([&] { wnd.InvalidateRect(&empty); }), 0);
    EXPECT_EQ(paints_after([&] { wnd.InvalidateRect(&flat); }), 0);
    // The same empty rectangle, requested from a worker.
    EXPECT_EQ(paints_after([&] { ui_test::run_worker([&] { wnd.InvalidateRect(&empty); }); }), 0);
    EXPECT_EQ(paints_after([&] { wnd.RedrawWindow(&empty, RDW_INVALIDATE | RDW_UPDATENOW); }), 0);
    // A null rectangle means the whole client area, so a paint must follow.
    EXPECT_GT(paints_after([&] { wnd.InvalidateRect(nullptr); }), 0) << "the whole window";
    const RECT part{0, 0, 5, 5};
    EXPECT_GT(paints_after([&] { wnd.InvalidateRect(&part); }), 0);
    wnd.DestroyWindow();
}

// Work queued for the user-interface thread that throws does not take its error along
// unseen: the error is written to the program's warning output.
TEST(Messaging, AnErrorOfQueuedWorkIsReported) {
    // Static because the handler is a captureless lambda converted to QtMessageHandler, a plain
    // function pointer, which cannot capture locals.
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) {
                warnings.push_back(text.toStdString());
            }
        });
    bool later_work_ran = false;
    ui_test::run_worker([&] {
        EXPECT_TRUE(post_to_ui([] { throw std::runtime_error("quote table gone"); }));
        // A thrown value that is not a std::exception; its warning is only required to be
        // non-empty.
        EXPECT_TRUE(post_to_ui([] { throw 42; }));
        // Runs only if the two throwing items did not stop the queue.
        EXPECT_TRUE(post_to_ui([&] { later_work_ran = true; }));
    });
    // Not asserted, so the previous handler is restored below even when the wait times out; the
    // result is checked just after.
    ui_test::serve_until([&] { return later_work_ran; });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(later_work_ran);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("quote table gone"), std::string::npos) << warnings[0];
    EXPECT_FALSE(warnings[1].empty());
}

// Collects the lines the program writes at one level of Qt's message output.
class message_capture {
public:
    // Clears the shared lines and sets the level before installing the handler, since the
    // captureless handler can read only static state; a second capture at the same time would
    // overwrite both.
    explicit message_capture(QtMsgType level) {
        lines().clear();
        wanted() = level;
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == wanted()) {
                    lines().push_back(text.toStdString());
                }
            });
    }
    // Restores whichever handler was installed before this capture.
    ~message_capture() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    // QtCriticalMsg is only a default; the constructor always overwrites it.
    static QtMsgType& wanted() {
        static QtMsgType level = QtCriticalMsg;
        return level;
    }
    QtMessageHandler previous_;
};

// A handler that throws, for a posted message or a timer, is logged as an error with the
// message and the window's class; the program goes on. A sent message hands the exception
// back to its sender.
TEST(Messaging, AnExceptionLeavingAHandlerIsLoggedAndTheProgramGoesOn) {
    CRecorder wnd;
    wnd.create();
    {
        message_capture errors(QtCriticalMsg);
        ui_test::run_worker([&] {
            // Two throwing posts, then a tagged one: its arrival shows the queue went on past both
            // throws.
            EXPECT_TRUE(ui::PostMessage(wnd.GetSafeHwnd(), WM_THROW, 0));
            EXPECT_TRUE(ui::PostMessage(wnd.GetSafeHwnd(), WM_THROW, 1));
            EXPECT_TRUE(ui::PostMessage(wnd.GetSafeHwnd(), WM_TAGGED, 9, 1));
        });
        ASSERT_TRUE(ui_test::serve_until([&] { return !wnd.tagged.empty(); }));
        // Set before SetTimer, so the very first tick of timer 4 throws.
        wnd.throwing_timer = 4;
        ASSERT_EQ(wnd.SetTimer(4, 1), 4u);
        // Three lines: one for each throwing handler and one for the timer.
        ASSERT_TRUE(ui_test::serve_until([&] { return message_capture::lines().size() == 3; }));
        // Served 30 ms more so that any extra line would appear and fail the size check.
        ui_test::serve_for(30);
        const auto& lines = message_capture::lines();
        ASSERT_EQ(lines.size(), 3u);
        // lines[0] is the first WM_THROW: the message number in hex, the class name and the
        // runtime_error's text; lines[1] is the int thrown, so only the class is checked.
        EXPECT_NE(lines[0].find("0x0405"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("CRecorder"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("order table gone"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("CRecorder"), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find("0x0113"), std::string::npos) << lines[2];
        EXPECT_NE(lines[2].find("no such product"), std::string::npos) << lines[2];
    }
    // On the UI thread a send is a direct call, and the window still answers 1 * 2 + 1 = 3.
    EXPECT_EQ(wnd.SendMessage(WM_ANSWER, 1), 3);  // the window still works
    // A send from a worker gets the handler's exception rethrown on the worker's side.
    ui_test::run_worker(
        [&] { EXPECT_THROW(ui::SendMessage(wnd.GetSafeHwnd(), WM_THROW, 0), std::runtime_error); });
}

// At most max_posted_messages wait for one window: the next post fails and frees its
// parameter; once the queue drains, posting works again.
TEST(Messaging, PostsBeyondTheLimitFailAndFreeTheirParameter) {
    CRecorder wnd;
    wnd.create();
    CRecorder other;
    other.create();
    texts_freed = 0;
    // Fills this window's queue to exactly max_posted_messages without serving it.
    for (int i = 0; i < max_posted_messages; ++i) {
        ASSERT_TRUE(ui::PostMessage(wnd.GetSafeHwnd(), WM_TAGGED, 0, i)) << i;
    }
    // Refused at once and freed before returning: the counter is checked without serving.
    EXPECT_FALSE(ui::PostMessage(wnd.GetSafeHwnd(), WM_OWNED_TEXT,
                                 reinterpret_cast<WPARAM>(new std::string("over")), 0, &free_text));
    EXPECT_EQ(texts_freed, 1);
    // The limit is per window.
    EXPECT_TRUE(ui::PostMessage(other.GetSafeHwnd(), WM_TAGGED, 1, 0));
    // Draining the full queue makes room again.
    ASSERT_TRUE(ui_test::serve_until(
        [&] { return wnd.tagged.size() == static_cast<size_t>(max_posted_messages); }));
    EXPECT_TRUE(ui::PostMessage(wnd.GetSafeHwnd(), WM_OWNED_TEXT,
                                reinterpret_cast<WPARAM>(new std::string("again")), 0, &free_text));
    ASSERT_TRUE(ui_test::serve_until([&] { return wnd.last_text == "again"; }));
    EXPECT_EQ(texts_freed, 2);
}

TEST(Messaging, InvalidateFromAWorkerMergesIntoOnePendingRepaint) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "painted", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    ui_test::event_counter paints(wnd.GetQWidget(), &ui_test::is_paint);
    ui_test::serve_for(30);
    paints.count = 0;
    std::thread worker([&] {
        for (int i = 0; i < 1000000; ++i) {
            // The rectangle moves across x from 0 to 49; odd i invalidate the whole window.
            const RECT part{i % 50, 0, i % 50 + 5, 5};
            if (i % 2 == 0) {
                wnd.InvalidateRect(&part);
            } else {
                wnd.Invalidate();
            }
        }
    });
    // All one million requests are made before anything is served.
    worker.join();  // nothing is served meanwhile: the requests wait in the queue
    // Counts each queued_event delivered while the queue is served; at most one means the million
    // requests merged into one pending repaint.
    ui_test::event_counter queued(
        qApp, [](QObject*, QEvent* e) { return dynamic_cast<queued_event*>(e) != nullptr; });
    EXPECT_TRUE(ui_test::serve_until([&] { return paints.count >= 1; }));
    ui_test::serve_for(50);
    EXPECT_LE(queued.count, 1);
    wnd.DestroyWindow();
}

// LockWindowUpdate and WM_SETREDRAW, from a worker: no drawing while either holds, one
// repaint when it ends; one window is locked at a time, and a lock ends with its window.
TEST(Messaging, LockedOrRedrawOffWindowsDrawNothingUntilReleased) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "locked", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    auto other = std::make_unique<CWnd>();
    ASSERT_TRUE(
        other->CreateEx(0, "other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    ui_test::event_counter paints(wnd.GetQWidget(), &ui_test::is_paint);
    const auto paints_after = [&](const std::function<void()>& act) {
        ui_test::serve_for(30);
        paints.count = 0;
        ui_test::run_worker(act);
        ui_test::serve_for(30);
        return paints.count;
    };
    // From a worker: wnd is locked, so locking other fails since only one window is locked at a
    // time, and the invalidation paints nothing.
    EXPECT_EQ(paints_after([&] {
                  EXPECT_TRUE(wnd.LockWindowUpdate());
                  EXPECT_FALSE(other->LockWindowUpdate());
                  wnd.Invalidate();
              }),
              0);
    // Unlocking repaints what was invalidated while locked.
    EXPECT_GT(paints_after([&] { wnd.UnlockWindowUpdate(); }), 0);
    // Redraw off holds on its own: locking and unlocking leave it off, so neither invalidation
    // paints.
    EXPECT_EQ(paints_after([&] {
                  wnd.SetRedraw(FALSE);
                  wnd.Invalidate();
                  EXPECT_TRUE(wnd.LockWindowUpdate());
                  wnd.UnlockWindowUpdate();  // redraw is still off
                  wnd.Invalidate();
              }),
              0);
    // Turning redraw back on brings the repaint.
    EXPECT_GT(paints_after([&] { wnd.SetRedraw(TRUE); }), 0);
    ASSERT_TRUE(other->LockWindowUpdate());
    // Destroying the locked window ends its lock, so wnd can lock again.
    other.reset();
    EXPECT_TRUE(wnd.LockWindowUpdate()) << "the lock ended with its window";
    wnd.UnlockWindowUpdate();
    wnd.DestroyWindow();
}

TEST(Messaging, CoalescedPostQueuesOneWakeUpPerBatch) {
    CRecorder wnd;
    wnd.create();
    coalesced_post batch(wnd.GetSafeHwnd(), WM_BATCH);
    wnd.batch_source = &batch;
    // 1000 posts before any is served yield one WM_BATCH.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(batch.post());
    }
    ASSERT_TRUE(ui_test::serve_until([&] { return wnd.batches == 1; }));
    // Runs deferred work, showing no second WM_BATCH was waiting behind the first.
    ui_test::flush_deferred();
    EXPECT_EQ(wnd.batches, 1);
    // OnBatch called handled(), so this post queues a fresh wake-up.
    EXPECT_TRUE(batch.post());  // handled: the next value brings a new wake-up
    ASSERT_TRUE(ui_test::serve_until([&] { return wnd.batches == 2; }));
}

TEST(Messaging, WindowOperationsFromWorkerRunOnUiThread) {
    CRecorder wnd;
    wnd.create();
    // Each call runs on the UI thread, and the worker sees its result.
    ui_test::run_worker([&] {
        wnd.SetWindowText("\xB5\xC7\xC2\xBC");
        EXPECT_EQ(wnd.GetWindowText(), "\xB5\xC7\xC2\xBC");
        wnd.MoveWindow(10, 20, 120, 80);
        CRect client;
        wnd.GetClientRect(&client);
        EXPECT_EQ(client, CRect(0, 0, 120, 80));
        // Returns FALSE because the window was enabled before the call.
        EXPECT_FALSE(wnd.EnableWindow(FALSE));
        EXPECT_FALSE(wnd.IsWindowEnabled());
        wnd.Invalidate();
    });
    // The title set from the worker appears on the QWidget, converted to the expected text.
    EXPECT_EQ(wnd.GetQWidget()->windowTitle(), QString::fromUtf16(u"登录"));
    const HWND h = wnd.GetSafeHwnd();
    wnd.DestroyWindow();
    // After destruction, from a worker: empty text, no window and no timer.
    ui_test::run_worker([&] {
        EXPECT_EQ(wnd.GetWindowText(), "");
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(wnd.SetTimer(1, 10), 0u);
    });
}

}  // namespace
