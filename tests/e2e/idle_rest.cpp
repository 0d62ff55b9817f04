/*
 * Runs the "idle" script inside the client and reports to the test over probe lines. For each
 * frame width, `run` clicks through every bottom tab and rests on each; then, unless
 * QRX_E2E_IDLE_DIALOGS is "0", it hovers a tab and opens two dialogs. Each rest stops the driver
 * timer, counts every paint event, and prints "idle begin <stage>" and "idle end <stage> <paints>
 * <ms>". Other lines tell the test where to move or click the mouse and which screen regions to
 * ignore. `running` is true only while the script runs, which limits the dialogs `handles` claims.
 */
#include "tests/e2e/idle_rest.h"

#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/ui/core/win_app.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/dialogs/loading_dlg.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/toolbar_view.h"
#include "qrx_client/queries/common/list_page.h"
#include "tests/app/probe_lines.h"
#include "tests/e2e/driver_steps.h"
#include "tests/platform/ui/paint_counter.h"

namespace idle_rest {
namespace {

using namespace e2e_steps;

std::atomic<bool> running{false};

CBottomView* bottom() { return g_bottom_view.load(); }

// Every paint event of the program during a rest. User-interface thread.
std::unique_ptr<ui_test::paint_counter> tally;
QPointer<QTimer> driver_timer;  // user-interface thread

// Replaces any earlier counter, so only paints after this call are counted; the driver timer is
// stopped so its steps cannot cause paints during the rest.
void begin(const std::string& stage) {
    if (driver_timer != nullptr) {
        driver_timer->stop();
    }
    tally = std::make_unique<ui_test::paint_counter>(QApplication::instance());
    say("idle begin " + stage);
}

// Paints are reported as -1 when no counter exists. The test divides paints by ms/1000, so 30
// paints in 2000 ms reads as 15 a second.
void end(const std::string& stage, int ms) {
    const int paints = tally != nullptr ? tally->paints : -1;
    tally.reset();
    if (driver_timer != nullptr) {
        driver_timer->start();
    }
    say("idle end " + stage + " " + std::to_string(paints) + " " + std::to_string(ms));
}

// A rest of the script's thread; the user-interface thread is left alone meanwhile.
void rest(const std::string& stage, int ms) {
    on_ui([&stage] {
        begin(stage);
        return true;
    });
    pause(ms);
    on_ui([&stage, ms] {
        end(stage, ms);
        return true;
    });
}

// Without the variable, the widths are 1366 and 1024; an item atoi cannot read becomes 0.
std::vector<int> widths() {
    const char* set = std::getenv("QRX_E2E_IDLE_WIDTHS");
    std::istringstream in(set != nullptr ? set : "1366,1024");
    std::vector<int> out;
    std::string item;
    while (std::getline(in, item, ',')) {
        out.push_back(std::atoi(item.c_str()));
    }
    return out;
}

// False while there is no bottom view, so `wait_for` keeps polling; a page that is not a list page
// counts as at rest.
bool page_at_rest() {
    CBottomView* view = bottom();
    if (view == nullptr) {
        return false;
    }
    auto* page = dynamic_cast<list_page*>(view->current_page());
    return page == nullptr || !page->is_loading();
}

void frame_at(int width) {
    on_ui([width] {
        ui::CWnd* frame = ui::AfxGetMainWnd();
        // Width 1366 leaves the frame as it is; any other width restores it and moves it to the
        // origin at height 740.
        if (frame != nullptr && width != 1366) {
            frame->ShowWindow(ui::SW_RESTORE);
            frame->MoveWindow(0, 0, width, 740);
        }
        return true;
    });
    const int tabs = on_ui([] { return bottom() != nullptr ? bottom()->tab_count() : 0; });
    expect(tabs > 0, "no bottom tabs");
    for (int tab = 0; tab < tabs; ++tab) {
        click_bottom_tab(tab);
        expect(wait_for([tab] { return bottom()->current_tab() == tab; }), "tab not shown");
        wait_for(page_at_rest);
        // The 800 ms pause follows the page's loading, so the counted rest starts after the tab's
        // first paints.
        pause(800);
        rest("frame" + std::to_string(width) + " tab" + std::to_string(tab), rest_ms());
    }
}

// The dialog a command opened: any shown dialog but the frame's indicators and boxes.
ui::HWND shown_dialog() {
    // Returns the first visible top-level dialog that is neither a message box nor a loading
    // indicator, or 0 when there is none.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dlg = dynamic_cast<ui::CDialog*>(ui::detail::owner_of(widget));
        if (dlg != nullptr && widget->isVisible() && dynamic_cast<CMsgDlg*>(dlg) == nullptr &&
            dynamic_cast<CLoadingDlg*>(dlg) == nullptr) {
            return dlg->GetSafeHwnd();
        }
    }
    return 0;
}

ui::HWND open_dialog(int command, const std::string& what) {
    post_command(command);
    ui::HWND dialog = 0;
    // The predicate stores each poll's result, so the handle returned is the one that ended the
    // wait.
    expect(wait_for([&dialog] { return (dialog = shown_dialog()) != 0; }), "no " + what);
    pause(800);
    return dialog;
}

void close_dialog(ui::HWND dialog) {
    act([dialog] {
        if (auto* dlg = dynamic_cast<ui::CDialog*>(ui::CWnd::FromHandle(dialog))) {
            dlg->EndDialog(ui::IDCANCEL);
        }
    });
    expect(wait_gone(dialog), "dialog stayed");
}

// The mouse over the second tab, then away from the tabs (a test moves it, told where).
void hover() {
    // The centre of tab 1 in screen coordinates goes to the test, which moves the mouse there;
    // "idle hover on" then sends the mouse to the menu. The hover has 10000 ms to clear.
    const QPoint at = on_ui([] {
        const ui::CRect tab = CBottomView::tab_rect(1);
        return bottom()->GetQWidget()->mapToGlobal(
            QPoint(tab.left + tab.Width() / 2, tab.top + tab.Height() / 2));
    });
    say("idle hover at " + std::to_string(at.x()) + " " + std::to_string(at.y()));
    expect(wait_for([] { return bottom()->hover_tab() == 1; }), "no hover on the tab");
    say("idle hover on");
    const bool left = wait_for([] { return bottom()->hover_tab() == -1; }, 10000);
    say(std::string("idle hover ") + (left ? "cleared" : "stuck"));
}

void dialogs() {
    const ui::HWND order = open_dialog(CMainFrame::ID_OPEN_ORDER, "pending-order dialog");
    rest("order", rest_ms());
    close_dialog(order);

    const ui::HWND transfer = open_dialog(CMainFrame::ID_TRANSFER, "transfer dialog");
    on_ui([transfer] {
        ui::CWnd* frame = ui::AfxGetMainWnd();
        ui::CWnd* dialog = ui::CWnd::FromHandle(transfer);
        const ui::CRect tab = CBottomView::tab_rect(0);
        const QPoint at = bottom()->GetQWidget()->mapToGlobal(
            QPoint(tab.left + tab.Width() / 2, tab.top + tab.Height() / 2));
        // Sends the frame and dialog window ids and the centre of tab 0, which the test clicks
        // under the modal; the notice line's rectangle follows as the region the pixel comparison
        // skips.
        say("idle owner " + std::to_string(frame->GetQWidget()->winId()) + " " +
            std::to_string(dialog->GetQWidget()->winId()) + " " + std::to_string(at.x()) + " " +
            std::to_string(at.y()));
        if (CToolbarView* toolbar = g_toolbar_view) {
            QWidget* notice = toolbar->notice_line().GetQWidget();
            const QPoint corner = notice->mapToGlobal(QPoint(0, 0));
            say("idle moving " + std::to_string(corner.x()) + " " + std::to_string(corner.y()) +
                " " + std::to_string(notice->width()) + " " + std::to_string(notice->height()));
        }
        return true;
    });
    // At least 4000 ms, so the test's pixel checks, click and 500 ms sleep fall inside the rest.
    rest("transfer", std::max(rest_ms(), 4000));
    // The tab shown after the click under the modal; the test expects it not to be tab 0.
    say("idle tab " + std::to_string(on_ui([] { return bottom()->current_tab(); })));
    close_dialog(transfer);
}

}  // namespace

// 0 when QRX_E2E_IDLE is unset, which makes every rest immediate.
int rest_ms() {
    const char* ms = std::getenv("QRX_E2E_IDLE");
    return ms != nullptr ? std::atoi(ms) : 0;
}

void set_driver_timer(QTimer* timer) { driver_timer = timer; }

// A rest on the user-interface thread, ended by a single-shot timer instead of a blocking pause;
// `after` runs once the end line is printed.
void rest_here(const std::string& stage, std::function<void()> after) {
    begin(stage);
    QTimer::singleShot(rest_ms(), [stage, after = std::move(after)] {
        end(stage, rest_ms());
        after();
    });
}

bool is_script(const std::string& script) { return script == "idle"; }

void run() {
    running = true;
    for (const int width : widths()) {
        frame_at(width);
    }
    const char* with_dialogs = std::getenv("QRX_E2E_IDLE_DIALOGS");
    if (with_dialogs == nullptr || std::string(with_dialogs) != "0") {
        hover();
        dialogs();
    }
    running = false;
    // Ends the client through its frame's own close once the script is done.
    act([] {
        if (ui::CWnd* frame = ui::AfxGetMainWnd()) {
            frame->PostMessage(ui::WM_CLOSE);
        }
    });
}

// Any dialog but a message box, and only while `run` is going.
bool handles(ui::CWnd* window) {
    return running && dynamic_cast<ui::CDialog*>(window) != nullptr &&
           dynamic_cast<CMsgDlg*>(window) == nullptr;
}

}  // namespace idle_rest
