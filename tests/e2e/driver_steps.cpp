/*
 * Helpers a script thread uses to drive the client. Each reading (item_text, item_enabled,
 * visible, working, and the polls of wait_for) runs on the user-interface thread through on_ui and
 * waits for its answer, while clicks, keys, commands and tab presses are queued with act and not
 * waited on. Test-server requests are HTTPS GETs to the trade host and port that
 * get_server_address gives. The pin and feed helpers build their paths on top of those requests. A
 * failed expectation throws script_failed, which ends the script at that step.
 */
#include "tests/e2e/driver_steps.h"

#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/core/window_registry.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/trade_dlg.h"
#include "tests/app/probe_lines.h"

namespace e2e_steps {

using std::chrono::milliseconds;

void expect(bool holds, const std::string& why) {
    if (!holds) {
        throw script_failed(why);
    }
}

void act(std::function<void()> work) { ui::post_to_ui(std::move(work)); }

void pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// Each round runs `holds` on the user-interface thread, then sleeps 20 ms, so the default 15000 ms
// allows about 750 rounds. A condition that comes true only after the deadline still gives false.
bool wait_for(const std::function<bool()>& holds, int ms) {
    const auto until = std::chrono::steady_clock::now() + milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (on_ui([&holds] { return holds(); })) {
            return true;
        }
        pause(20);
    }
    return false;
}

// The dialog and the item are looked up from their handles at the moment of reading. A dialog
// already destroyed, or an id it lacks, gives an empty string rather than a throw.
std::string item_text(ui::HWND dialog, int id) {
    return on_ui([dialog, id] {
        ui::CWnd* d = ui::CWnd::FromHandle(dialog);
        ui::CWnd* item = d != nullptr ? d->GetDlgItem(id) : nullptr;
        return item != nullptr ? item->GetWindowText() : std::string();
    });
}

bool item_enabled(ui::HWND dialog, int id) {
    return on_ui([dialog, id] {
        ui::CWnd* d = ui::CWnd::FromHandle(dialog);
        ui::CWnd* item = d != nullptr ? d->GetDlgItem(id) : nullptr;
        return item != nullptr && item->IsWindowEnabled() != 0;
    });
}

bool visible(ui::HWND window) {
    return on_ui([window] {
        ui::CWnd* w = ui::CWnd::FromHandle(window);
        return w != nullptr && w->GetQWidget()->isVisible();
    });
}

bool wait_gone(ui::HWND window, int ms) {
    return wait_for([window] { return !ui::IsWindow(window); }, ms);
}

// If the dialog is gone or lacks the item by the time the queued work runs, nothing happens. The
// script learns of it only through its later waits.
void click(ui::HWND dialog, int id) {
    act([dialog, id] {
        ui::CWnd* d = ui::CWnd::FromHandle(dialog);
        ui::CWnd* item = d != nullptr ? d->GetDlgItem(id) : nullptr;
        if (item != nullptr) {
            QTest::mouseClick(item->GetQWidget(), Qt::LeftButton);
        }
    });
}

// The key goes to the dialog's focused widget, or to the dialog itself when nothing in it has
// focus.
void key(ui::HWND dialog, Qt::Key which) {
    act([dialog, which] {
        if (ui::CWnd* d = ui::CWnd::FromHandle(dialog)) {
            QWidget* focus = d->GetQWidget()->focusWidget();
            QTest::keyClick(focus != nullptr ? focus : d->GetQWidget(), which);
        }
    });
}

// Unlike click, this waits for the user-interface thread and throws when `id` names no control, so
// a wrong field id stops the script here.
void set_item_text(ui::HWND dialog, int id, const std::string& text) {
    expect(on_ui([dialog, id, &text] {
               ui::CWnd* d = ui::CWnd::FromHandle(dialog);
               ui::CWnd* item = d != nullptr ? d->GetDlgItem(id) : nullptr;
               if (item == nullptr) {
                   return false;
               }
               item->SetWindowText(text);
               return true;
           }),
           "no field " + std::to_string(id));
}

// A failed request throws with the path in its message. The reply text is returned as it came.
std::string control(const std::string& path) {
    const server_address where = get_server_address();
    std::string text;
    expect(
        get_simple_txn_adapter().get_text("https", where.trade_host, where.trade_port, path, text),
        "control " + path);
    return text;
}

namespace {

// Each product has two pairs, picked by index 0 or 1 in pin and near_pin; each ask stands a fixed
// step above its bid.
constexpr pins pinned[] = {
    {"XAUCNY", {"500.00", "520.00"}, {"500.30", "520.30"}},
    {"EURUSD", {"1.2000", "1.2500"}, {"1.2002", "1.2502"}},
    {"GBPUSD", {"1.3000", "1.3500"}, {"1.3002", "1.3502"}},
    {"AUDUSD", {"0.7000", "0.7500"}, {"0.7002", "0.7502"}},
    {"XAGCNY", {"6.5000", "7.0000"}, {"6.5100", "7.0100"}},
    {"USDJPY", {"160.00", "165.00"}, {"160.03", "165.03"}},
};

}  // namespace

const pins& pins_of(const std::string& code) {
    for (const pins& p : pinned) {
        if (code == p.code) {
            return p;
        }
    }
    // An unknown code stops the script instead of pinning nothing.
    throw script_failed("no pins for " + code);
}

// For example, pin(pins_of("EURUSD"), 1) requests /testctl/pin?code=EURUSD&bid=1.2500&ask=1.2502.
void pin(const pins& p, int which) {
    control(std::string("/testctl/pin?code=") + p.code + "&bid=" + p.bid[which] +
            "&ask=" + p.ask[which]);
}

void unpin(const std::string& code) { control("/testctl/pin?code=" + code); }

void bring_back_into_feed(const std::string& codes) {
    control("/testctl/feed?bring_back=" + codes);
}

void zero_in_feed(const std::string& codes, const std::string& side) {
    // With side "bid" this sends /testctl/feed?zero=GBPUSD&side=bid; an empty side leaves out the
    // parameter.
    control("/testctl/feed?zero=" + codes + (side.empty() ? "" : "&side=" + side));
}

void cross_in_feed(const std::string& codes) { control("/testctl/feed?cross=" + codes); }

bool near_pin(const std::string& label, const pins& p, int which) {
    const double bid = std::atof(p.bid[which]);
    // With EURUSD's pair 0 (bid 1.2000) the tolerance is 0.012, so "1.2050" counts and "1.2200"
    // does not. An empty label is rejected before parsing.
    return !label.empty() && std::fabs(std::atof(label.c_str()) - bid) < bid / 100;
}

std::string take_receipt(ui::HWND dialog) {
    const ui::HWND receipt = wait_shown<COrderReceiptDlg>("receipt");
    std::string values;
    // The field count is read once on the user-interface thread, and each value is then read by a
    // separate item_text call. No fields gives an empty string.
    const int fields = on_ui([receipt] {
        auto* r = window_of<COrderReceiptDlg>(receipt);
        return r != nullptr ? static_cast<int>(r->spec().fields.size()) : 0;
    });
    for (int i = 0; i < fields; ++i) {
        values += (i == 0 ? "" : "|") + item_text(receipt, COrderReceiptDlg::value_id(i));
    }
    say("trade receipt " + values);
    if (dialog != 0) {
        say(std::string("trade hidden ") + (visible(dialog) ? "0" : "1"));
    }
    // Closing with IDCANCEL and waiting until the window is destroyed keeps the next step from
    // finding this receipt still shown.
    click(receipt, ui::IDCANCEL);
    expect(wait_gone(receipt), "the receipt stayed");
    return values;
}

bool working(ui::HWND dialog) {
    return on_ui([dialog] {
        auto* d = dynamic_cast<CTradeDlg*>(ui::CWnd::FromHandle(dialog));
        return d != nullptr && d->is_working();
    });
}

void press_ok(ui::HWND dialog) {
    // The click is made inside on_ui, so it is handled before is_working is read. A window that is
    // not a CTradeDlg, or one without an IDOK control, fails as well.
    expect(on_ui([dialog] {
               auto* d = dynamic_cast<CTradeDlg*>(ui::CWnd::FromHandle(dialog));
               ui::CWnd* ok = d != nullptr ? d->GetDlgItem(ui::IDOK) : nullptr;
               if (ok == nullptr) {
                   return false;
               }
               QTest::mouseClick(ok->GetQWidget(), Qt::LeftButton);
               return d->is_working();
           }),
           "确定 started no trade");
}

void post_command(int command) {
    act([command] {
        if (ui::CWnd* frame = ui::AfxGetMainWnd()) {
            frame->PostMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(command));
        }
    });
}

void click_bottom_tab(int tab) {
    act([tab] {
        if (CBottomView* bottom = g_bottom_view) {
            const ui::CRect rect = CBottomView::tab_rect(tab);
            // The press and release land at the middle of the tab's rectangle: a rect
            // (100,0)-(180,20) gives the point (140,10). With no bottom view, nothing is sent.
            const ui::LPARAM at =
                ui::MAKELPARAM(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
            bottom->SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, at);
            bottom->SendMessage(ui::WM_LBUTTONUP, 0, at);
        }
    });
}

}  // namespace e2e_steps
