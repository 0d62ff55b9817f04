// What a window that tears down others learns of the user-interface thread's stack: whether a
// member of another window, or a modal loop, runs beneath its handler; work put off until every
// handler has returned; the open modals ended as cancelled; and the window manager's close
// request, which a disabled window does not take.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/core/teardown.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "tests/platform/ui/ok_dialog_template.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT IDD_UNWIND = 9131;
constexpr UINT WM_RUN_MEMBER = WM_USER + 41;

// A dialog that runs `once_shown` inside its loop and records how it ended; OnCancel is the
// user's Cancel, which a dismissal must not run.
class CUnwindProbeDlg : public CDialog {
public:
    explicit CUnwindProbeDlg(CWnd* owner) : CDialog(IDD_UNWIND, owner) {
        ui_test::register_ok_dialog_template(IDD_UNWIND, "unwind");
    }
    std::function<void()> once_shown;
    int cancels = 0;
    // While set, a dismissal waits for end_held(), as a dialog waits for a request under way.
    bool hold_dismissal = false;
    bool dismissed = false;

    void end_held() { EndDialog(IDCANCEL); }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        QTimer::singleShot(0, GetQWidget(), [this] {
            if (once_shown) {
                once_shown();
            }
        });
        return TRUE;
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
    void OnDismiss() override {
        dismissed = true;
        if (!hold_dismissal) {
            CDialog::OnDismiss();
        }
    }
};

// A window whose handler of WM_RUN_MEMBER runs what the test gives it, as a member of that window.
class CMemberRunner : public CWnd {
public:
    std::function<void()> on_run;
    std::function<void()> on_close;

    void make(const char* title) {
        ASSERT_TRUE(CreateEx(0, title, WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    }

protected:
    LRESULT OnRun(WPARAM, LPARAM) {
        if (on_run) {
            on_run();
        }
        return 0;
    }
    void OnClose() {
        if (on_close) {
            on_close();
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMemberRunner, CWnd)
ON_MESSAGE(WM_RUN_MEMBER, &CMemberRunner::OnRun)
ON_WM_CLOSE()
END_MESSAGE_MAP()

class HandlerUnwinding : public ::testing::Test {
protected:
    void SetUp() override {
        page.make("page");
        frame.make("frame");
    }
    void TearDown() override {
        page.DestroyWindow();
        frame.DestroyWindow();
        ui_test::flush_deferred();
    }
    CMemberRunner page;
    CMemberRunner frame;
};

TEST_F(HandlerUnwinding, MembersRunBeneathWhileAnotherWindowsHandlerOrAModalLoopIsOnTheStack) {
    struct probe {
        const char* name;
        std::function<bool()> asked;  // members_running_beneath(frame), asked in the road
    };
    bool seen = false;
    const auto ask_in_frame = [&] {
        frame.on_run = [&] { seen = members_running_beneath(frame); };
        frame.SendMessage(WM_RUN_MEMBER);
        return seen;
    };
    const std::vector<probe> probes = {
        {"outside any handler", [&] { return members_running_beneath(frame); }},
        {"in the frame's own handler", ask_in_frame},
        {"in the frame's handler inside another of its own",
         [&] {
             bool inner = false;
             int depth = 0;
             frame.on_run = [&] {
                 if (++depth == 1) {
                     frame.SendMessage(WM_RUN_MEMBER);
                 } else {
                     inner = members_running_beneath(frame);
                 }
             };
             frame.SendMessage(WM_RUN_MEMBER);
             return inner;
         }},
        {"inside a page's handler",
         [&] {
             bool inner = false;
             page.on_run = [&] { inner = ask_in_frame(); };
             page.SendMessage(WM_RUN_MEMBER);
             return inner;
         }},
        {"inside a dialog's loop that the frame runs",
         [&] {
             bool inner = false;
             frame.on_run = [&] {
                 CUnwindProbeDlg dlg(&frame);
                 dlg.once_shown = [&] {
                     inner = members_running_beneath(frame);
                     dlg.EndDialog(IDOK);
                 };
                 dlg.DoModal();
             };
             frame.SendMessage(WM_RUN_MEMBER);
             return inner;
         }},
    };
    const std::vector<bool> expected = {false, false, false, true, true};
    for (std::size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i].asked(), expected[i]) << probes[i].name;
    }
}

TEST_F(HandlerUnwinding, WorkPutOffRunsOnlyOnceThePagesMemberHasReturned) {
    std::vector<std::string> order;
    page.on_run = [&] {
        CUnwindProbeDlg dlg(&page);
        dlg.once_shown = [&] {
            frame.on_run = [&] {
                after_handlers_return([&] { order.push_back("put off"); });
                order.push_back("asked");
            };
            frame.SendMessage(WM_RUN_MEMBER);
            // The loop keeps serving: the work still waits for the page's member.
            ui_test::serve_for(20);
            dlg.EndDialog(IDOK);
        };
        dlg.DoModal();
        // The page's member goes on after its loop, as a page clears what the dialog held.
        ui_test::serve_for(20);
        order.push_back("page's member returns");
    };
    page.SendMessage(WM_RUN_MEMBER);
    EXPECT_EQ(order, (std::vector<std::string>{"asked", "page's member returns"}));
    ASSERT_TRUE(ui_test::serve_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order.back(), "put off");
}

TEST_F(HandlerUnwinding, WorkPutOffOutsideHandlersRunsFromTheLoopNotAtOnce) {
    bool ran = false;
    after_handlers_return([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(ui_test::serve_until([&] { return ran; }));
}

int open_boxes() {
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            ++open;
        }
    }
    return open;
}

TEST_F(HandlerUnwinding, DismissedModalsEndAsCancelledTheNewestFirstWithoutTheirCancel) {
    std::vector<std::string> order;
    CUnwindProbeDlg dlg(&page);
    dlg.once_shown = [&] {
        // Once both boxes are open, from inside the newest one's loop.
        QTimer::singleShot(0, [] {
            ASSERT_TRUE(ui_test::serve_until([] { return open_boxes() == 2; }));
            dismiss_modals();
        });
        // A question over the dialog, asked by the dialog's own member, as a dialog asks before
        // it sends.
        const int answer = MessageBox(&dlg, "send?", "question", MB_OKCANCEL | MB_ICONQUESTION);
        order.push_back(answer == IDCANCEL ? "question cancelled" : "question answered");
    };
    int worker_answer = 0;
    std::thread worker(
        [&] { worker_answer = MessageBox(page.GetSafeHwnd(), "info", "worker", MB_OK); });
    INT_PTR dialog_result = 0;
    page.on_run = [&] {
        dialog_result = dlg.DoModal();
        order.push_back("dialog ended");
    };
    page.SendMessage(WM_RUN_MEMBER);
    ui_test::run_worker([&] { worker.join(); });
    EXPECT_EQ(order, (std::vector<std::string>{"question cancelled", "dialog ended"}));
    EXPECT_EQ(dialog_result, IDCANCEL);
    EXPECT_EQ(dlg.cancels, 0);
    EXPECT_TRUE(dlg.dismissed);
    EXPECT_EQ(worker_answer, IDOK);  // an OK-only box's Escape answer
}

TEST_F(HandlerUnwinding, ADialogMayHoldItsDismissalUntilItsRequestHasReturned) {
    CUnwindProbeDlg dlg(&page);
    dlg.hold_dismissal = true;
    bool still_open_after_dismissal = false;
    dlg.once_shown = [&] {
        dismiss_modals();
        ui_test::serve_for(20);
        still_open_after_dismissal = dlg.GetQWidget() != nullptr && dlg.GetQWidget()->isVisible();
        dlg.end_held();
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.dismissed);
    EXPECT_TRUE(still_open_after_dismissal);
}

// Sends `window` a close request as the window manager does (a spontaneous close event) or as
// the program does (QWidget::close).
void request_close(CWnd& window, bool from_window_manager) {
    QWidget* widget = window.GetQWidget();
    if (from_window_manager) {
        QCloseEvent e;
        QSpontaneKeyEvent::setSpontaneous(&e);
        QCoreApplication::instance()->notify(widget, &e);
    } else {
        widget->close();
    }
}

TEST_F(HandlerUnwinding, ADisabledWindowTakesNoCloseRequestFromTheWindowManager) {
    struct close_case {
        const char* name;
        bool enabled;
        bool from_window_manager;
        bool closes;
    };
    const close_case cases[] = {
        {"the close box of an enabled window", true, true, true},
        {"the close box of a window a modal disabled", false, true, false},
        {"the program's own close of a disabled window", false, false, true},
    };
    for (const close_case& c : cases) {
        int closes = 0;
        frame.on_close = [&] { ++closes; };
        frame.EnableWindow(c.enabled ? TRUE : FALSE);
        request_close(frame, c.from_window_manager);
        frame.EnableWindow(TRUE);
        EXPECT_EQ(closes, c.closes ? 1 : 0) << c.name;
        EXPECT_TRUE(frame.GetQWidget()->isVisible()) << c.name;
    }
}

}  // namespace
