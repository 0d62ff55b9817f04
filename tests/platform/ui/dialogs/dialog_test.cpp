/*
 * Drives the layer's dialogs from registered templates and checks what each way of ending one
 * gives back. A dialog runs either on the user-interface thread or in DoModal on a worker thread;
 * meanwhile the test thread keeps serving events through the ui_test helpers. Keys and clicks go
 * in only once the dialog's widget is visible. The cases then check the value DoModal returns, the
 * text moved between the edit and the `name` member, which owners are disabled while a dialog
 * runs, and that no window is left afterwards. flush_deferred closes most cases so that deferred
 * widget deletes run before the next case starts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/controls/edit.h"
#include "platform/ui/core/window_region.h"
#include "platform/ui/dialogs/dialog.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// Template ids. IDD_PAGE is a child template, used as a modeless page inside another window.
constexpr UINT IDD_TEXT = 9001;
constexpr UINT IDD_BROKEN = 9002;
constexpr UINT IDD_PAGE = 9003;
constexpr int IDC_NAME = 100;

// A static local initializer runs the registration once per process; later calls, such as those
// from each CTextDlg constructor, do nothing more.
void register_templates() {
    static const bool done = [] {
        // The 200 by 100 size is in dialog units. TemplateSizesAreDialogUnitsOfItsFont maps it to
        // the client rectangle, and the edit's 10, 10, 100, 12 to its pixel geometry.
        register_dialog_template(
            {IDD_TEXT,
             "\xB2\xE2\xCA\xD4",
             WS_POPUP | WS_CAPTION | WS_SYSMENU,
             0,
             0,
             0,
             200,
             100,
             "\xCB\xCE\xCC\xE5",
             9,
             {
                 {"Edit", IDC_NAME, "", 10, 10, 100, 12, WS_VISIBLE | WS_TABSTOP},
                 {"Button", IDOK, "\xC8\xB7\xB6\xA8", 90, 80, 50, 14,
                  WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
                 {"Button", IDCANCEL, "\xC8\xA1\xCF\xFB", 145, 80, 50, 14, WS_VISIBLE | WS_TABSTOP},
             }});
        // Its only control names a class no one registered, so building this dialog fails and
        // DoModal answers -1.
        register_dialog_template({IDD_BROKEN,
                                  "",
                                  WS_POPUP,
                                  0,
                                  0,
                                  0,
                                  50,
                                  50,
                                  "\xCB\xCE\xCC\xE5",
                                  9,
                                  {{"NoSuchClass", 1, "", 0, 0, 10, 10, WS_VISIBLE}}});
        register_dialog_template({IDD_PAGE,
                                  "",
                                  WS_CHILD | WS_VISIBLE,
                                  0,
                                  0,
                                  0,
                                  120,
                                  69,
                                  "\xCB\xCE\xCC\xE5",
                                  9,
                                  {{"Edit", 1062, "", 5, 5, 60, 12, WS_VISIBLE | WS_TABSTOP}}});
        return true;
    }();
    (void)done;
}

class CTextDlg : public CDialog {
public:
    // Registering in the constructor lets any test create the dialog without setup of its own.
    explicit CTextDlg(CWnd* parent = nullptr) : CDialog(IDD_TEXT, parent) { register_templates(); }
    // A worker may delete it while its window is open.
    ~CTextDlg() override { DestroyInDestructor(); }
    std::string name;
    // When set, Enter in the dialog is consumed before the dialog's default handling can end it.
    bool swallow_enter = false;
    // A nonzero value ends the dialog from OnInitDialog with that value as its result.
    int end_in_init = 0;
    CEdit m_name;

    // Returning TRUE marks the message as handled, so the Enter never reaches the default OK
    // handling.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (swallow_enter && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    // Runs in both directions: on init and UpdateData(FALSE) it writes `name` into the edit; on OK
    // and UpdateData(TRUE) it reads the edit back. A cancel leaves `name` as it was, as the escape
    // cases check.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_NAME, m_name);
        DDX_Text(pDX, IDC_NAME, name);
    }
    BOOL OnInitDialog() override {
        // The base call comes first, so the data exchange has filled the edit even when the dialog
        // ends right away.
        CDialog::OnInitDialog();
        if (end_in_init != 0) {
            EndDialog(end_in_init);
        }
        return TRUE;
    }
};

// Null when the dialog has no control with that id.
QWidget* item(CDialog& dlg, int id) {
    CWnd* c = dlg.GetDlgItem(id);
    return c != nullptr ? c->GetQWidget() : nullptr;
}

// A click as the user makes it: through the window system, where Qt's modality would stop
// it before it reaches a blocked window.
void user_click(QWidget* target) {
    // The click goes to the top-level QWindow at the target's centre, mapped into window
    // coordinates, so it passes through the window system and Qt's modality rules.
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(window, target->rect().center()));
}

// Runs the dialog from a worker; `act` drives it once it is on screen.
INT_PTR run_from_worker(CTextDlg& dlg, const std::function<void()>& act) {
    // Shared between the worker and the serving thread; the result is read only after join.
    std::atomic<bool> done{false};
    INT_PTR result = 0;
    std::thread worker([&] {
        result = dlg.DoModal();
        done = true;
    });
    // Stops either when the dialog is visible or when DoModal has already returned, as with a
    // dialog ended during init, so `act` runs only on a dialog that is actually shown.
    const bool shown = ui_test::serve_until(
        [&] { return done || (IsWindow(dlg.GetSafeHwnd()) && dlg.GetQWidget()->isVisible()); });
    if (shown && !done) {
        act();
    }
    // Serving continues so that the user-interface thread can process the end, letting the
    // worker's DoModal return before the join.
    EXPECT_TRUE(ui_test::serve_until([&] { return done.load(); }));
    worker.join();
    return result;
}

struct end_case {
    const char* name;
    std::function<void(CTextDlg&)> act;
    INT_PTR result;
    std::string name_after;
};

TEST(Dialog, KeysButtonsAndCloseBoxGiveTheirResults) {
    // Put into `name` before each run and shown by the first data exchange. A case's `name_after`
    // equals it when the dialog ended without reading the edit back.
    const std::string initial = "\xB3\xF5\xCA\xBC";  // shown by the first data exchange
    const end_case cases[] = {
        // The first field gets the focus with its text selected, so typing replaces it.
        {"enter in the edit is OK and takes the text",
         [](CTextDlg& d) {
             // "ab" replaces the selected initial text, so OK reads back "ab".
             QTest::keyClicks(item(d, IDC_NAME), "ab");
             QTest::keyClick(item(d, IDC_NAME), Qt::Key_Return);
         },
         IDOK, "ab"},
        {"escape is cancel and keeps the member",
         [](CTextDlg& d) {
             QTest::keyClicks(item(d, IDC_NAME), "ab");
             // Escape cancels, so the typed "ab" is never read back and `name` keeps `initial`.
             QTest::keyClick(item(d, IDC_NAME), Qt::Key_Escape);
         },
         IDCANCEL, initial},
        {"the close box is cancel", [](CTextDlg& d) { d.GetQWidget()->close(); }, IDCANCEL,
         initial},
        {"a sent WM_CLOSE is cancel", [](CTextDlg& d) { d.SendMessage(WM_CLOSE); }, IDCANCEL,
         initial},
        {"a posted WM_CLOSE while a modal over it disables the dialog is cancel",
         [](CTextDlg& d) {
             // Disabling the dialog stands in for a modal above it. The posted WM_CLOSE still ends
             // it as cancel.
             d.EnableWindow(FALSE);
             PostMessage(d.GetSafeHwnd(), WM_CLOSE);
         },
         IDCANCEL, initial},
        {"WM_CLOSE with the cancel button itself disabled does nothing, escape then cancels",
         [](CTextDlg& d) {
             // WM_CLOSE acts through the cancel button, so with that button disabled it does
             // nothing.
             d.GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
             d.SendMessage(WM_CLOSE);
             // Deferred work runs first, so a close that was merely queued would show up as an
             // invisible widget.
             ui_test::flush_deferred();
             EXPECT_TRUE(d.GetQWidget()->isVisible());
             d.GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
             QTest::keyClick(item(d, IDC_NAME), Qt::Key_Escape);
         },
         IDCANCEL, initial},
        {"enter on the focused cancel button clicks it",
         [](CTextDlg& d) { QTest::keyClick(item(d, IDCANCEL), Qt::Key_Return); }, IDCANCEL,
         initial},
        {"a click on OK", [](CTextDlg& d) { QTest::mouseClick(item(d, IDOK), Qt::LeftButton); },
         IDOK, initial},
        {"enter with OK disabled does nothing, escape then cancels",
         [](CTextDlg& d) {
             d.GetDlgItem(IDOK)->EnableWindow(FALSE);
             QTest::keyClick(item(d, IDC_NAME), Qt::Key_Return);
             ui_test::flush_deferred();
             EXPECT_TRUE(d.GetQWidget()->isVisible());
             QTest::keyClick(item(d, IDC_NAME), Qt::Key_Escape);
         },
         IDCANCEL, initial},
    };
    // A fresh dialog for each case, so no state carries over.
    for (const end_case& c : cases) {
        CTextDlg dlg;
        dlg.name = initial;
        EXPECT_EQ(run_from_worker(dlg, [&] { c.act(dlg); }), c.result) << c.name;
        EXPECT_EQ(dlg.name, c.name_after) << c.name;
        // After DoModal, neither the dialog nor its edit has a window left.
        EXPECT_EQ(dlg.GetSafeHwnd(), 0u) << c.name;
        EXPECT_EQ(dlg.m_name.GetSafeHwnd(), 0u) << c.name;
    }
    ui_test::flush_deferred();
}

TEST(Dialog, DialogThatSwallowsEnterStaysOpen) {
    CTextDlg dlg;
    dlg.swallow_enter = true;
    const INT_PTR result = run_from_worker(dlg, [&] {
        QTest::keyClick(item(dlg, IDC_NAME), Qt::Key_Return);
        // A short spell of serving gives a wrongly handled Enter time to close the dialog before
        // the check.
        ui_test::serve_for(20);
        EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));
        QTest::keyClick(item(dlg, IDC_NAME), Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    ui_test::flush_deferred();
}

TEST(Dialog, UpdateDataMovesTextsBothWays) {
    CTextDlg dlg;
    dlg.name = "\xD6\xD0";
    run_from_worker(dlg, [&] {
        // The text was put there by OnInitDialog from the member.
        EXPECT_EQ(dlg.m_name.GetWindowText(), "\xD6\xD0");  // OnInitDialog showed the member
        dlg.name = "xyz";
        dlg.UpdateData(FALSE);
        EXPECT_EQ(dlg.m_name.GetWindowText(), "xyz");
        dlg.m_name.SetWindowText("\xCE\xC4");
        dlg.UpdateData(TRUE);
        EXPECT_EQ(dlg.name, "\xCE\xC4");
        // EndDialog called on the user-interface thread ends the worker's DoModal.
        dlg.EndDialog(IDOK);
    });
    ui_test::flush_deferred();
}

TEST(Dialog, ModalOnTheUiThreadAndEndedDuringInit) {
    CTextDlg dlg;
    // The zero-delay timer fires inside DoModal's own event loop on this thread, once the dialog
    // exists.
    QTimer::singleShot(0, [&] { QTest::keyClick(item(dlg, IDC_NAME), Qt::Key_Escape); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetSafeHwnd(), 0u);

    CTextDlg quick;
    quick.end_in_init = 42;
    // A dialog ended during init returns that value without waiting for any input, both here and
    // from a worker.
    EXPECT_EQ(quick.DoModal(), 42);
    CTextDlg quick_worker;
    quick_worker.end_in_init = 43;
    EXPECT_EQ(run_from_worker(quick_worker, [] {}), 43);
    ui_test::flush_deferred();
}

TEST(Dialog, MissingTemplateOrUnknownControlClassFails) {
    // Id 12345 has no registered template, so DoModal answers -1.
    CDialog missing(12345);
    EXPECT_EQ(missing.DoModal(), -1);
    register_templates();
    CDialog broken(IDD_BROKEN);
    EXPECT_EQ(broken.DoModal(), -1);
    // A failed creation leaves no window behind.
    EXPECT_EQ(broken.GetSafeHwnd(), 0u);
}

TEST(Dialog, OverlappingWorkerDialogsEachGetTheirOwnResultInEitherOrder) {
    // Both orders are run, so neither dialog's result depends on being the first or the last to
    // end.
    for (const bool first_closes_first : {true, false}) {
        CWnd frame;
        ASSERT_TRUE(
            frame.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        CTextDlg a(&frame);
        CTextDlg b(&frame);
        std::atomic<INT_PTR> result_a{0}, result_b{0};
        std::atomic<int> finished{0};
        std::thread worker_a([&] {
            result_a = a.DoModal();
            ++finished;
        });
        std::thread worker_b([&] {
            result_b = b.DoModal();
            ++finished;
        });
        ASSERT_TRUE(ui_test::serve_until([&] {
            return IsWindow(a.GetSafeHwnd()) && IsWindow(b.GetSafeHwnd()) &&
                   a.GetQWidget()->isVisible() && b.GetQWidget()->isVisible();
        }));
        CTextDlg& first = first_closes_first ? a : b;
        CTextDlg& second = first_closes_first ? b : a;
        QTest::keyClick(item(first, IDC_NAME), Qt::Key_Return);
        // A count of 1 means only the first dialog's worker has returned; the second is still
        // running.
        ASSERT_TRUE(ui_test::serve_until([&] { return finished == 1; }));
        // The other dialog still takes input while its worker waits.
        QTest::keyClicks(item(second, IDC_NAME), "q");
        EXPECT_EQ(second.m_name.GetWindowText(), "q");
        QTest::keyClick(item(second, IDC_NAME), Qt::Key_Escape);
        ASSERT_TRUE(ui_test::serve_until([&] { return finished == 2; }));
        worker_a.join();
        worker_b.join();
        EXPECT_EQ(first_closes_first ? result_a.load() : result_b.load(), IDOK);
        EXPECT_EQ(first_closes_first ? result_b.load() : result_a.load(), IDCANCEL);
        // The first got Enter on an empty edit, and the second's "q" was dropped by the escape, so
        // both names stay empty.
        EXPECT_EQ(first.name, "");
        EXPECT_EQ(second.name, "");
        frame.DestroyWindow();
        ui_test::flush_deferred();
    }
}

// Eight workers each run a dialog over one of three owners or over none; the user answers
// them in an order unrelated to the order they opened in. Every open dialog takes the
// clicks, and an owner is disabled exactly while one of its dialogs runs.
TEST(Dialog, EightWorkerDialogsAnswerClicksInAnyOrderAndDisableOnlyTheirOwners) {
    // Four slots, the last standing for no owner: dialogs 3 and 7 have none.
    constexpr int kOwners = 4;  // the last stands for "no owner"
    constexpr int kDialogs = 8;
    std::vector<std::unique_ptr<CWnd>> owners;
    for (int i = 0; i < kOwners; ++i) {
        owners.push_back(std::make_unique<CWnd>());
        ASSERT_TRUE(owners.back()->CreateEx(0, "owner", WS_POPUP | WS_VISIBLE,
                                            CRect(i * 50, 0, i * 50 + 300, 200), nullptr, 0));
    }
    CWnd bystander;
    ASSERT_TRUE(
        bystander.CreateEx(0, "other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 80), nullptr, 0));
    std::vector<std::unique_ptr<CTextDlg>> dialogs;
    std::vector<std::atomic<INT_PTR>> results(kDialogs);
    std::vector<std::thread> workers;
    for (int i = 0; i < kDialogs; ++i) {
        results[i] = 0;
        // i % 4 places dialogs 0 and 4 over owner 0, 1 and 5 over owner 1, 2 and 6 over owner 2,
        // and leaves 3 and 7 unowned.
        const int owner = i % kOwners;
        dialogs.push_back(
            std::make_unique<CTextDlg>(owner == kOwners - 1 ? nullptr : owners[owner].get()));
    }
    // Opened one after the other, so that "the last opened" is well defined.
    for (int i = 0; i < kDialogs; ++i) {
        // `i` is captured by value; each dialog must be visible before the next worker starts.
        workers.emplace_back([&, i] { results[i] = dialogs[i]->DoModal(); });
        ASSERT_TRUE(ui_test::serve_until([&] {
            return IsWindow(dialogs[i]->GetSafeHwnd()) && dialogs[i]->GetQWidget()->isVisible();
        }));
    }
    // An owner counts as holding an open dialog while any of its dialogs (owner, owner + 4) still
    // has result 0. This relies on no dialog ending with 0.
    const auto open_on = [&](int owner) {
        for (int i = owner; i < kDialogs; i += kOwners) {
            if (results[i] == 0) {
                return true;
            }
        }
        return false;
    };
    // Owner 2 stays disabled after dialog 2 is answered first, because dialog 6 still runs over it
    // until it is answered seventh.
    for (const int i : {2, 5, 0, 7, 3, 1, 6, 4}) {
        for (int o = 0; o < kOwners; ++o) {
            // The no-owner slot is never an owner, so it is always expected enabled.
            const bool owns = o < kOwners - 1 && open_on(o);
            EXPECT_EQ(owners[o]->IsWindowEnabled(), owns ? FALSE : TRUE) << "owner " << o;
        }
        EXPECT_TRUE(bystander.IsWindowEnabled());
        QWidget* ok = item(*dialogs[i], IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isEnabled()) << "dialog " << i;
        user_click(ok);
        EXPECT_TRUE(ui_test::serve_until([&] { return results[i] != 0; })) << "dialog " << i;
        EXPECT_EQ(results[i].load(), IDOK) << "dialog " << i;
    }
    for (auto& worker : workers) {
        // join_serving keeps serving events while joining, so a worker still waiting on the
        // user-interface thread can finish.
        join_serving(worker);
    }
    for (const auto& owner : owners) {
        EXPECT_TRUE(owner->IsWindowEnabled());
    }
    ui_test::flush_deferred();
}

// A dialog on the user-interface thread disables its owner alone too: a worker's dialog over
// another window still answers the user meanwhile.
TEST(Dialog, UiThreadModalDisablesOnlyItsOwner) {
    CWnd frame;
    CWnd other;
    ASSERT_TRUE(
        frame.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(
        other.CreateEx(0, "other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CTextDlg here(&frame);
    CTextDlg theirs(&other);
    std::atomic<INT_PTR> worker_result{0};
    std::thread worker;
    // Runs inside here.DoModal's event loop, so both dialogs are open at once.
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] { worker_result = theirs.DoModal(); });
        EXPECT_TRUE(ui_test::serve_until(
            [&] { return IsWindow(theirs.GetSafeHwnd()) && theirs.GetQWidget()->isVisible(); }));
        // frame is disabled by `here` and other by `theirs`, each dialog by its own owner.
        EXPECT_FALSE(frame.IsWindowEnabled());
        EXPECT_FALSE(other.IsWindowEnabled());
        // The dialog opened last is answered last.
        user_click(item(here, IDCANCEL));
    });
    EXPECT_EQ(here.DoModal(), IDCANCEL);
    EXPECT_TRUE(frame.IsWindowEnabled());
    // Ending `here` re-enables only frame; other stays disabled while `theirs` still runs.
    EXPECT_FALSE(other.IsWindowEnabled());
    user_click(item(theirs, IDOK));
    join_serving(worker);
    EXPECT_EQ(worker_result.load(), IDOK);
    EXPECT_TRUE(other.IsWindowEnabled());
    ui_test::flush_deferred();
}

// A dialog run on the user-interface thread whose worker hides it to show a receipt over it
// keeps running while hidden, and ends with what the worker ends it with afterwards.
TEST(Dialog, UiThreadModalHiddenByItsWorkerForAReceiptEndsWithTheWorkersResult) {
    struct ending {
        const char* name;
        std::function<void(CTextDlg&)> end;
        INT_PTR result;
    };
    const ending endings[] = {
        {"ended", [](CTextDlg& dlg) { dlg.EndDialog(IDOK); }, IDOK},
        {"destroyed", [](CTextDlg& dlg) { dlg.DestroyWindow(); }, -1},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        CWnd frame;
        ASSERT_TRUE(
            frame.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
        CTextDlg trade(&frame);
        CTextDlg receipt(&trade);
        std::atomic<INT_PTR> receipt_result{0};
        std::thread worker;
        // Runs inside trade.DoModal's loop. The worker hides trade and then runs the receipt,
        // owned by trade, over it.
        QTimer::singleShot(0, [&] {
            worker = std::thread([&] {
                trade.ShowWindow(SW_HIDE);
                receipt_result = receipt.DoModal();
                e.end(trade);
            });
            ASSERT_TRUE(ui_test::serve_until([&] {
                return IsWindow(receipt.GetSafeHwnd()) && receipt.GetQWidget()->isVisible();
            }));
            EXPECT_TRUE(IsWindow(trade.GetSafeHwnd()));
            EXPECT_FALSE(trade.GetQWidget()->isVisible());
            // frame stays disabled while trade is hidden, because trade's DoModal has not
            // returned.
            EXPECT_FALSE(frame.IsWindowEnabled());
            user_click(item(receipt, IDOK));
        });
        // trade's DoModal returns only after the worker ends or destroys it, which happens after
        // the receipt is answered.
        EXPECT_EQ(trade.DoModal(), e.result);
        join_serving(worker);
        EXPECT_EQ(receipt_result.load(), IDOK);
        EXPECT_EQ(trade.GetSafeHwnd(), 0u);
        EXPECT_TRUE(frame.IsWindowEnabled());
        frame.DestroyWindow();
        ui_test::flush_deferred();
    }
}

TEST(Dialog, DoModalOverAnOwnerAlreadyGoneAnswersMinusOneAndShowsNothing) {
    auto owner = std::make_unique<CWnd>();
    ASSERT_TRUE(owner->CreateEx(0, "owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    CTextDlg from_worker(owner.get());
    CTextDlg here(owner.get());
    // The owner's window and object are both gone before either dialog is run.
    owner.reset();
    // Counts Show events aimed at any QDialog in the application, to prove that no dialog
    // appeared.
    ui_test::event_counter dialogs_shown(qApp, [](QObject* receiver, QEvent* e) {
        return e->type() == QEvent::Show && qobject_cast<QDialog*>(receiver) != nullptr;
    });
    INT_PTR result = 0;
    ui_test::run_worker([&] { result = from_worker.DoModal(); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(here.DoModal(), -1);
    EXPECT_EQ(dialogs_shown.count, 0);
    EXPECT_EQ(from_worker.GetSafeHwnd(), 0u);
    EXPECT_EQ(here.GetSafeHwnd(), 0u);
}

// A worker that makes a dialog object and never shows it destroys it without the
// user-interface thread, so the thread that joins it cannot deadlock, even without serving.
TEST(Dialog, WorkerLocalDialogNeverShownIsDestroyedWhileTheUiThreadJoins) {
    // Both ways of joining are tried, since a plain join serves no events at all.
    for (const bool serving : {true, false}) {
        SCOPED_TRACE(serving ? "join_serving" : "plain join");
        std::atomic<bool> destroyed{false};
        std::thread worker([&] {
            {
                CTextDlg never_shown;
                never_shown.name = "x";
            }
            destroyed = true;
        });
        if (serving) {
            join_serving(worker);
        } else {
            worker.join();
        }
        EXPECT_TRUE(destroyed);
    }
}

// Acts once, on the first queued call a worker makes to the user-interface thread, before
// that call runs.
class before_first_call final : public QObject {
public:
    // The filter sits on qApp, so it sees every event dispatched in the application.
    explicit before_first_call(std::function<void()> act) : act_(std::move(act)) {
        qApp->installEventFilter(this);
    }
    ~before_first_call() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // A call_event<bool> identifies the worker's queued call. std::exchange clears `act_`, so
        // the action fires only once.
        if (act_ && dynamic_cast<detail::call_event<bool>*>(e) != nullptr) {
            std::exchange(act_, nullptr)();
        }
        // Returning false lets the call itself run after the action.
        return false;
    }

private:
    std::function<void()> act_;
};

struct removal_case {
    const char* name;
    bool before_window;  // while the worker's request for the window is still queued
    std::function<void(CWnd& owner, CTextDlg* dlg)> remove;
    INT_PTR result;
};

TEST(Dialog, WorkerInDoModalReturnsWhenTheDialogObjectOrItsWindowGoesInAnyOrder) {
    const removal_case cases[] = {
        {"object deleted while open", false, [](CWnd&, CTextDlg* dlg) { delete dlg; }, -1},
        {"object deleted by another worker while open", false,
         [](CWnd&, CTextDlg* dlg) { ui_test::run_worker([dlg] { delete dlg; }); }, -1},
        {"object deleted before its window was made", true,
         [](CWnd&, CTextDlg* dlg) { delete dlg; }, -1},
        {"window destroyed, then object deleted before the worker woke", false,
         [](CWnd&, CTextDlg* dlg) {
             dlg->DestroyWindow();
             delete dlg;
         },
         -1},
        {"owner destroyed, then object deleted before the worker woke", false,
         [](CWnd& owner, CTextDlg* dlg) {
             owner.DestroyWindow();
             delete dlg;
         },
         IDCANCEL},
        {"ended, then object deleted before the worker woke", false,
         [](CWnd&, CTextDlg* dlg) {
             dlg->EndDialog(IDOK);
             delete dlg;
         },
         IDOK},
    };
    for (const removal_case& c : cases) {
        SCOPED_TRACE(c.name);
        CWnd owner;
        ASSERT_TRUE(
            owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        // Shared with the worker: one that never returns is left behind, not waited for.
        struct outcome {
            std::atomic<bool> done{false};
            std::atomic<INT_PTR> result{0};
        };
        auto out = std::make_shared<outcome>();
        auto* dlg = new CTextDlg(&owner);
        std::optional<before_first_call> early;
        if (c.before_window) {
            // The removal then runs on the user-interface thread, from inside the filter, before
            // the worker's request for a window is handled.
            early.emplace([&] { c.remove(owner, dlg); });
        }
        std::thread worker([out, dlg] {
            out->result = dlg->DoModal();
            out->done = true;
        });
        if (!c.before_window) {
            const bool shown = ui_test::serve_until([&] {
                return out->done ||
                       (IsWindow(dlg->GetSafeHwnd()) && dlg->GetQWidget()->isVisible());
            });
            // The dialog must be on screen and its worker still in DoModal before the removal.
            EXPECT_TRUE(shown && !out->done);
            c.remove(owner, dlg);
        }
        const bool returned = ui_test::serve_until([&] { return out->done.load(); });
        EXPECT_TRUE(returned);
        if (returned) {
            worker.join();
            EXPECT_EQ(out->result.load(), c.result);
        } else {
            // Detached rather than joined, so a worker that never returns does not hang the test.
            worker.detach();  // it waits until the application goes away
        }
        ui_test::flush_deferred();
    }
}

// Destroying a dialog's owner, or a window the owner lies in, ends the dialog as dismissed,
// on a worker or on the user-interface thread, whether or not the owner is a top-level window;
// the top-level window it disabled takes input again.
TEST(Dialog, DestroyingTheOwnerOrAWindowItLiesInDismissesTheDialog) {
    struct owner_case {
        const char* name;
        int owner_depth;      // 0 the frame, 1 a page in it, 2 a control on that page
        int destroyed_depth;  // the window destroyed: the owner or one it lies in
    };
    const owner_case cases[] = {
        {"the frame owns it", 0, 0},
        {"a page owns it", 1, 1},
        {"a control on the page owns it, the page goes", 2, 1},
        {"a control on the page owns it, the frame goes", 2, 0},
    };
    for (const owner_case& c : cases) {
        for (const bool from_worker : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (from_worker ? ", worker" : ", here"));
            CWnd frame, page, control;
            ASSERT_TRUE(frame.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200),
                                       nullptr, 0));
            ASSERT_TRUE(
                page.CreateEx(0, "page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &frame, 1));
            ASSERT_TRUE(control.CreateEx(0, "control", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20),
                                         &page, 2));
            CWnd* const windows[] = {&frame, &page, &control};
            // The dialog's owner is the window at `owner_depth`; a deeper owner lies inside the
            // shallower ones.
            CTextDlg dlg(windows[c.owner_depth]);
            const auto destroy = [&] {
                ASSERT_TRUE(IsWindow(dlg.GetSafeHwnd()) && dlg.GetQWidget()->isVisible());
                // The top-level frame is the window disabled, whichever depth owns the dialog.
                EXPECT_FALSE(frame.IsWindowEnabled());
                windows[c.destroyed_depth]->DestroyWindow();
            };
            INT_PTR result = 0;
            if (from_worker) {
                result = run_from_worker(dlg, destroy);
            } else {
                QTimer::singleShot(0, destroy);
                result = dlg.DoModal();
            }
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(dlg.GetSafeHwnd(), 0u);
            // In the cases that destroy the frame itself there is nothing left to check.
            if (IsWindow(frame.GetSafeHwnd())) {
                EXPECT_TRUE(frame.IsWindowEnabled());
            }
            ui_test::flush_deferred();
        }
    }
}

TEST(Dialog, TemplateSizesAreDialogUnitsOfItsFont) {
    struct dlu_case {
        RECT dlu;
        dialog_base_units units;
        CRect pixels;
    };
    // Pixels are x * units.x / 4 and y * units.y / 8, rounded: with units {6, 12}, 200 gives 300
    // and 100 gives 150; 10, 10, 110, 22 gives 15, 15, 165, 33.
    const dlu_case cases[] = {
        {{0, 0, 200, 100}, {6, 12}, {0, 0, 300, 150}},
        {{10, 10, 110, 22}, {6, 12}, {15, 15, 165, 33}},
        {{1, 1, 3, 3}, {7, 13}, {2, 2, 5, 5}},  // 1.75 -> 2, 1.625 -> 2, 5.25 -> 5, 4.875 -> 5
        {{0, 0, 168, 81}, {8, 16}, {0, 0, 336, 162}},
    };
    for (const dlu_case& c : cases) {
        EXPECT_EQ(map_dialog_rect(c.dlu, c.units), c.pixels);
    }
    CTextDlg dlg;
    run_from_worker(dlg, [&] {
        const dialog_base_units units = base_units_of(dialog_font(*find_dialog_template(IDD_TEXT)));
        EXPECT_GT(units.x, 0);
        CRect client;
        dlg.GetClientRect(&client);
        EXPECT_EQ(client, map_dialog_rect(RECT{0, 0, 200, 100}, units));
        // These are the edit's left, top, right and bottom, equal to the template's x 10, y 10,
        // width 100, height 12.
        CRect edit(10, 10, 110, 22);
        dlg.MapDialogRect(&edit);
        EXPECT_EQ(item(dlg, IDC_NAME)->geometry(),
                  QRect(edit.left, edit.top, edit.Width(), edit.Height()));
        EXPECT_EQ(dlg.GetQWidget()->windowTitle(), QString::fromUtf16(u"测试"));
        dlg.EndDialog(IDOK);
    });
    ui_test::flush_deferred();
}

TEST(Dialog, ModelessChildDialogLivesInsideItsParent) {
    register_templates();
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, "view", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CDialog page(IDD_PAGE);
    ASSERT_TRUE(page.Create(IDD_PAGE, &view));
    // A child-style template makes a widget inside its parent rather than a window of its own.
    EXPECT_FALSE(page.GetQWidget()->isWindow());
    EXPECT_EQ(page.GetParent(), &view);
    EXPECT_TRUE(page.GetQWidget()->isVisible());
    page.MoveWindow(0, 0, 300, 200);
    EXPECT_NE(page.GetDlgItem(1062), nullptr);
    // Destroying the parent also destroys the page's window.
    view.DestroyWindow();
    EXPECT_EQ(page.GetSafeHwnd(), 0u);
    ui_test::flush_deferred();
}

TEST(Dialog, RoundedRegionOpacityAndFramelessPopup) {
    CWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, "", WS_POPUP, CRect(0, 0, 100, 50), nullptr, 0));
    // A popup without WS_CAPTION is shown frameless; the captioned window below is not.
    EXPECT_TRUE(popup.GetQWidget()->windowFlags() & Qt::FramelessWindowHint);
    // With radius 5, the corner pixels fall outside the region while their immediate neighbours
    // lie inside.
    const QRegion region = round_rect_region(RECT{0, 0, 100, 50}, 5, 5);
    popup.SetWindowRgn(&region, TRUE);
    const QRegion mask = popup.GetQWidget()->mask();
    for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 49), QPoint(99, 49)}) {
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    }
    for (const QPoint inside : {QPoint(1, 0), QPoint(0, 1), QPoint(98, 49), QPoint(50, 25)}) {
        EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
    }
    // x = 100 is one past the last column of a 100 px wide window.
    EXPECT_FALSE(mask.contains(QPoint(100, 25)));
    // Without WS_EX_LAYERED the call is refused, so opacity needs the style first.
    EXPECT_FALSE(popup.SetLayeredWindowAttributes(0, 182, LWA_ALPHA));  // not layered yet
    popup.ModifyStyleEx(0, WS_EX_LAYERED);
    EXPECT_TRUE(popup.SetLayeredWindowAttributes(0, 182, LWA_ALPHA));
    // The alpha maps to opacity as 182 / 255, about 0.714.
    EXPECT_NEAR(popup.GetQWidget()->windowOpacity(), 182 / 255.0, 0.01);
    // A null region removes the mask entirely.
    popup.SetWindowRgn(nullptr, TRUE);
    EXPECT_TRUE(popup.GetQWidget()->mask().isEmpty());

    CWnd captioned;
    ASSERT_TRUE(captioned.CreateEx(0, "", WS_POPUP | WS_CAPTION, CRect(0, 0, 100, 50), nullptr, 0));
    EXPECT_FALSE(captioned.GetQWidget()->windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace
