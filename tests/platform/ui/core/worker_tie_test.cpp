// A window's workers and the window's end: once the window is going, the modals its workers
// opened end and every later request of theirs to the user-interface thread returns at once, so
// that a tear-down waiting for them ends with their own work; a window made again starts a new
// tie. Also the roads a tear-down lets finish, and the modals a window keeps as its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/printer.h"
#include "platform/ui/core/teardown.h"
#include "platform/ui/core/worker_tie.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "tests/platform/ui/ok_dialog_template.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT IDD_TIED_WORKER = 9141;

class CTiedWorkerDlg : public CDialog {
public:
    explicit CTiedWorkerDlg(CWnd* owner) : CDialog(IDD_TIED_WORKER, owner) {
        ui_test::register_ok_dialog_template(IDD_TIED_WORKER, "tied");
    }
};

// Top-level windows of a kind that are shown now.
template <class Widget>
int tied_shown() {
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<Widget*>(widget) != nullptr && widget->isVisible()) {
            ++shown;
        }
    }
    return shown;
}

// Shown dialogs of the tests' template (the boxes share its caption).
int tied_shown_dialogs() {
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) == nullptr && widget->isVisible() &&
            widget->windowTitle() == "tied") {
            ++shown;
        }
    }
    return shown;
}

// A page window: the window whose workers the tests tie.
class WorkerTie : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.CreateEx(0, "page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr,
                                  0));
    }
    void TearDown() override {
        page.DestroyWindow();
        ui_test::flush_deferred();
    }

    // Runs `body` on a worker bound to the page's tie.
    std::thread bound(std::function<void()> body) {
        return std::thread([tie = page.workers(), body = std::move(body)] {
            const bound_worker worker(tie);
            body();
        });
    }

    CWnd page;
};

TEST_F(WorkerTie, AWorkersModalEndsWithItsWindowAndItsLaterRequestsReturnAtOnce) {
    struct request {
        const char* name;
        std::function<std::intptr_t(CWnd&)> ask;  // from the worker
        std::intptr_t cut_off;                    // what it returns once the page is going
    };
    const std::vector<request> requests = {
        {"a message box",
         [](CWnd& owner) { return MessageBox(&owner, "again?", "tied", MB_OKCANCEL); }, -1},
        {"a modal dialog",
         [](CWnd& owner) {
             CTiedWorkerDlg dlg(&owner);
             return static_cast<std::intptr_t>(dlg.DoModal());
         },
         -1},
        {"a sent message", [](CWnd& owner) { return owner.SendMessage(WM_USER + 1); }, 0},
        {"a call", [](CWnd&) { return call_on_ui([] { return std::intptr_t{7}; }, -5); }, -5},
    };
    const worker_tie tie = page.workers();
    int first_answer = 0;
    bool stood_before = false;
    bool stood_after = true;
    std::vector<std::intptr_t> later;
    std::thread worker = bound([&] {
        stood_before = bound_window_stands();
        // Open while the window goes: it ends as its Escape would.
        first_answer = MessageBox(&page, "sent?", "tied", MB_OKCANCEL);
        stood_after = bound_window_stands();
        for (const request& r : requests) {
            later.push_back(r.ask(page));
        }
    });
    ASSERT_TRUE(ui_test::serve_until([] { return tied_shown<QMessageBox>() == 1; }));
    page.DestroyWindow();
    EXPECT_TRUE(tie.going());
    // Nothing more is shown for the worker: its requests return without this thread's help.
    EXPECT_TRUE(tie.wait_ended(5000));
    worker.join();
    EXPECT_TRUE(stood_before);
    EXPECT_FALSE(stood_after);
    EXPECT_EQ(first_answer, IDCANCEL);
    ASSERT_EQ(later.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(later[i], requests[i].cut_off) << requests[i].name;
    }
    EXPECT_EQ(tied_shown<QMessageBox>(), 0);
    EXPECT_EQ(tied_shown_dialogs(), 0);
}

TEST_F(WorkerTie, AnotherWindowsWorkersGoOnAndAWindowMadeAgainStartsANewTie) {
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, "other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr,
                               0));
    const worker_tie others = other.workers();
    int answer = 0;
    std::thread worker([&] {
        const bound_worker bound_to_other(others);
        answer = MessageBox(&other, "still here?", "tied", MB_OKCANCEL);
    });
    ASSERT_TRUE(ui_test::serve_until([] { return tied_shown<QMessageBox>() == 1; }));
    page.DestroyWindow();
    ui_test::serve_for(50);
    EXPECT_EQ(tied_shown<QMessageBox>(), 1) << "the other window's box stands";
    EXPECT_FALSE(others.going());
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            box->defaultButton()->click();
        }
    }
    ui_test::run_worker([&] { worker.join(); });
    EXPECT_EQ(answer, IDOK);
    other.DestroyWindow();

    ASSERT_TRUE(page.CreateEx(0, "page again", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200),
                              nullptr, 0));
    EXPECT_FALSE(page.workers().going());
    std::intptr_t sent = 0;
    std::thread again = bound([&] { sent = call_on_ui([] { return std::intptr_t{3}; }, -1); });
    ui_test::run_worker([&] { again.join(); });
    EXPECT_EQ(sent, 3);
}

// A file or print dialog, shown now or else not yet deleted; null when there is none.
QDialog* worker_dialog(bool shown) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if ((qobject_cast<QFileDialog*>(widget) != nullptr ||
             qobject_cast<QPrintDialog*>(widget) != nullptr) &&
            (dialog->isVisible() || !shown)) {
            return dialog;
        }
    }
    return nullptr;
}

QDialog* shown_worker_dialog() { return worker_dialog(true); }

TEST_F(WorkerTie, AWorkersFileOrPrintDialogEndsAsCancelledWheneverItLeavesTheScreen) {
    struct kind {
        const char* name;
        std::function<INT_PTR(CWnd& owner)> ask;  // from the worker
    };
    const std::vector<kind> kinds = {
        {"a save dialog",
         [](CWnd& owner) {
             CFileDialog save(FALSE, "csv", "export.csv", 0, "CSV (*.csv)|*.csv||", &owner);
             const INT_PTR result = save.DoModal();
             return result == IDCANCEL && !save.GetPathName().empty() ? INT_PTR{0} : result;
         }},
        {"a print dialog",
         [](CWnd& owner) { return CPrintDialog(FALSE, PD_RETURNDC, &owner).DoModal(); }},
    };
    struct way {
        const char* name;
        std::function<void(CWnd& page, QDialog& dialog)> leave;
    };
    const std::vector<way> ways = {
        {"dismissed with the other modals", [](CWnd&, QDialog&) { dismiss_modals(); }},
        {"hidden", [](CWnd&, QDialog& dialog) { dialog.hide(); }},
        {"its window closed", [](CWnd&, QDialog& dialog) { dialog.windowHandle()->close(); }},
        {"its owner's window closed",
         [](CWnd& page, QDialog&) { page.GetQWidget()->windowHandle()->close(); }},
        {"its owner destroyed", [](CWnd& page, QDialog&) { page.DestroyWindow(); }},
    };
    for (const kind& k : kinds) {
        for (const way& w : ways) {
            SCOPED_TRACE(std::string(k.name) + ", " + w.name);
            if (!IsWindow(page.GetSafeHwnd())) {
                ASSERT_TRUE(page.CreateEx(0, "page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200),
                                          nullptr, 0));
            }
            const worker_tie tie = page.workers();
            INT_PTR result = 0;
            std::thread worker = bound([&] { result = k.ask(page); });
            ASSERT_TRUE(ui_test::serve_until([] { return shown_worker_dialog() != nullptr; }));
            // Inside a handler, as a tear-down runs, which then waits for the page's worker:
            // the dialog's deferred deletion cannot come before that handler returns.
            bool left = false;
            bool worker_ended = false;
            QTimer::singleShot(0, [&] {
                w.leave(page, *shown_worker_dialog());
                worker_ended = tie.wait_ended(3000);
                left = true;
            });
            ASSERT_TRUE(ui_test::serve_until([&] { return left; }));
            EXPECT_TRUE(worker_ended);
            if (!worker_ended) {
                // Ended here, so that the worker can be joined and the next row runs.
                if (QDialog* still = worker_dialog(false)) {
                    still->reject();
                }
            }
            ui_test::run_worker([&] { worker.join(); });
            EXPECT_EQ(result, IDCANCEL);
            ui_test::flush_deferred();
            EXPECT_EQ(shown_worker_dialog(), nullptr);
        }
    }
}

TEST_F(WorkerTie, AWindowsOwnModalsOutlastTheDismissalOfTheOthers) {
    // One own box on this thread, one for a worker; and one box that is no one's own.
    int own_here = 0;
    int own_worker = 0;
    int other_worker = 0;
    std::thread asking_own([&] {
        const own_modals own;
        own_worker = MessageBox(&page, "own, worker", "tied", MB_OKCANCEL);
    });
    std::thread asking_other(
        [&] { other_worker = MessageBox(&page, "no one's own", "tied", MB_OKCANCEL); });
    ASSERT_TRUE(ui_test::serve_until([] { return tied_shown<QMessageBox>() == 2; }));
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(ui_test::serve_until([] { return tied_shown<QMessageBox>() == 3; }));
        dismiss_modals();
        ui_test::serve_for(50);
        EXPECT_EQ(tied_shown<QMessageBox>(), 2) << "the window's own boxes stand";
        dismiss_own_modals();
    });
    {
        const own_modals own;
        own_here = MessageBox(&page, "own, here", "tied", MB_OKCANCEL);
    }
    ui_test::run_worker([&] {
        asking_own.join();
        asking_other.join();
    });
    EXPECT_EQ(other_worker, IDCANCEL);
    EXPECT_EQ(own_here, IDCANCEL);
    EXPECT_EQ(own_worker, IDCANCEL);
}

TEST_F(WorkerTie, ADismissedDialogIsHeldOnlyWhileAWorkerOfItsOwnIsOnItsRoad) {
    struct row {
        const char* name;
        bool page_worker;     // the worker is the page's, not the dialog's
        worker_kind started;  // what its starter took
        bool road_in_thread;  // the bound worker opens its road itself
        bool runs_first;      // its thread runs before the dismissal; else it waits on a latch
        bool held;            // the dialog stands after its dismissal until the road ends
        std::intptr_t asked;  // what the worker's request to this thread returns afterwards
    };
    const std::vector<row> rows = {
        {"its worker's query", false, worker_kind::plain, false, true, false, -5},
        {"its worker on the road it was started for", false, worker_kind::road, false, true, true,
         7},
        {"its worker started for a road, not yet run", false, worker_kind::road, false, false, true,
         7},
        {"a road its bound worker opens", false, worker_kind::plain, true, true, true, 7},
        {"the page's worker on its road", true, worker_kind::road, false, true, false, 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        CTiedWorkerDlg dlg(&page);
        std::atomic<bool> may_run{false};
        std::atomic<bool> on_road{false};
        std::atomic<bool> end_road{false};
        std::intptr_t asked = 0;
        bool shown_after_dismissal = false;
        std::thread worker;
        QTimer::singleShot(0, [&] {
            // Started on this thread, as a window starts its workers.
            const worker_start started(r.page_worker ? page.workers() : dlg.workers(), r.started);
            worker = std::thread([&, started] {
                while (!may_run) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                const bound_worker bound(started);
                std::optional<worker_road> road;
                if (r.road_in_thread) {
                    road.emplace();
                }
                on_road = true;
                while (!end_road) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                asked = call_on_ui([] { return std::intptr_t{7}; }, -5);
            });
            if (r.runs_first) {
                may_run = true;
                ASSERT_TRUE(ui_test::serve_until([&] { return on_road.load(); }));
            }
            dismiss_modals();
            ui_test::serve_for(50);
            shown_after_dismissal = dlg.IsWindowVisible() != FALSE;
            may_run = true;
            end_road = true;
        });
        const INT_PTR result = dlg.DoModal();
        ui_test::run_worker([&] { worker.join(); });
        EXPECT_EQ(shown_after_dismissal, r.held);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(asked, r.asked);
        EXPECT_FALSE(worker_roads_running());
    }
}

TEST_F(WorkerTie, WorkPutOffWaitsForEveryRoadAndRoadsCountAsMembersBeneath) {
    std::atomic<bool> road_open{false};
    std::atomic<bool> end_road{false};
    std::thread worker([&] {
        const worker_road road;
        road_open = true;
        while (!end_road) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(ui_test::serve_until([&] { return road_open.load(); }));
    EXPECT_TRUE(worker_roads_running());
    EXPECT_TRUE(members_running_beneath(page));
    bool ran = false;
    after_handlers_return([&] { ran = true; });
    ui_test::serve_for(50);
    EXPECT_FALSE(ran) << "a road runs";
    end_road = true;
    EXPECT_TRUE(ui_test::serve_until([&] { return ran; }));
    worker.join();
    EXPECT_FALSE(worker_roads_running());
    EXPECT_FALSE(members_running_beneath(page));
}

}  // namespace
