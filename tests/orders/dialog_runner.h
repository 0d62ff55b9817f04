#pragma once

// A trade dialog run as its creator runs it, modally, here from a thread of its own so that
// the test drives it from the user-interface thread as a user would: clicks, keys, the close
// box, and the message boxes answered as they show, their texts kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/ui/controls/button.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd_widget.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/dialogs/loading_dlg.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "tests/frame/box_answerer.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"

namespace orders_test {

// A box's text as the box shows it.
inline std::string boxed(const std::string& text) { return wrap_message_text(text); }

// The wait indicator is on screen.
inline bool wait_indicator_shown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && dynamic_cast<CLoadingDlg*>(ui::detail::owner_of(widget))) {
            return true;
        }
    }
    return false;
}

class dialog_runner {
public:
    // Runs `dlg`'s DoModal and waits until it is on screen.
    explicit dialog_runner(ui::CDialog& dlg) : dlg_(dlg) {
        runner_ = std::thread([this] {
            result = dlg_.DoModal();
            ended = true;
        });
        EXPECT_TRUE(ui_test::serve_until([this] { return ended || shown(); }));
    }
    ~dialog_runner() {
        if (!ended && ui::IsWindow(dlg_.GetSafeHwnd())) {
            dlg_.EndDialog(ui::IDCANCEL);
        }
        EXPECT_TRUE(ui_test::serve_until([this] { return ended.load(); }));
        runner_.join();
        ui_test::flush_deferred();
    }
    dialog_runner(const dialog_runner&) = delete;
    dialog_runner& operator=(const dialog_runner&) = delete;

    bool shown() const {
        return ui::IsWindow(dlg_.GetSafeHwnd()) && dlg_.GetQWidget()->isVisible();
    }
    QWidget* widget(int id) const {
        ui::CWnd* control = dlg_.GetDlgItem(id);
        return control != nullptr ? control->GetQWidget() : nullptr;
    }
    void click(int id) { QTest::mouseClick(widget(id), Qt::LeftButton); }
    void key(Qt::Key key) {
        QWidget* focus = dlg_.GetQWidget()->focusWidget();
        QTest::keyClick(focus != nullptr ? focus : dlg_.GetQWidget(), key);
    }
    bool enabled(int id) const { return widget(id)->isEnabled(); }
    std::string text(int id) const { return dlg_.GetDlgItem(id)->GetWindowText(); }
    // The control's text set as a program sets it (its change is notified).
    void set_text(int id, const std::string& value) { dlg_.GetDlgItem(id)->SetWindowText(value); }
    bool checked(int id) const {
        return static_cast<ui::CButton*>(dlg_.GetDlgItem(id))->GetCheck() == ui::BST_CHECKED;
    }
    // Presses OK and then does `then` in the same step of the user-interface thread, as a key
    // or a click queued behind OK is handled: no worker has turned the dialog busy in between
    // unless OK itself did. Returns once the step has run.
    void ok_then_in_one_step(const std::function<void()>& then) {
        std::atomic<bool> done{false};
        ui::post_to_ui([&] {
            click(ui::IDOK);
            then();
            done = true;
        });
        EXPECT_TRUE(serve_until([&] { return done.load(); }));
    }
    // OK, then Escape or (`close_box`) the close box, queued in one step.
    void ok_then_escape_or_close_box(bool close_box) {
        ok_then_in_one_step([&] {
            if (close_box) {
                dlg_.SendMessage(ui::WM_CLOSE);
            } else {
                key(Qt::Key_Escape);
            }
        });
    }
    // Serves until `done`, or the dialog ended; whether `done` held.
    bool serve_until(const std::function<bool()>& done, int timeout_ms = 10000) {
        return ui_test::serve_until(done, timeout_ms);
    }
    // Serves until the dialog has ended; its result.
    ui::INT_PTR wait_end() {
        EXPECT_TRUE(ui_test::serve_until([this] { return ended.load(); }, 20000));
        return result;
    }

    frame_test::box_answerer boxes;
    std::atomic<bool> ended{false};
    std::atomic<ui::INT_PTR> result{0};

private:
    ui::CDialog& dlg_;
    std::thread runner_;
};

// Presses 确定 and serves until the receipt `Receipt` shows, which it hands to `on_receipt` and
// closes before it waits for the trade dialog's end, or until a new box has shown and the
// dialog's worker has returned. The box's text; empty after a receipt.
template <class Receipt, class TradeDialog>
std::string press_ok(dialog_runner& run, TradeDialog& dlg,
                     const std::function<void(Receipt&)>& on_receipt = {}) {
    const std::size_t before = run.boxes.texts.size();
    run.click(ui::IDOK);
    Receipt* receipt = nullptr;
    EXPECT_TRUE(run.serve_until([&] {
        receipt = ui_test::visible_dialog<Receipt>({});
        return receipt != nullptr || (run.boxes.texts.size() > before && !dlg.is_working());
    }));
    if (receipt != nullptr) {
        if (on_receipt) {
            on_receipt(*receipt);
        }
        receipt->EndDialog(ui::IDCANCEL);
        run.wait_end();
        return {};
    }
    return run.boxes.texts.size() > before ? run.boxes.texts.back() : std::string();
}

}  // namespace orders_test
