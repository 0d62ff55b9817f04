/*
 * Drives the end-to-end client's trade scripts against the test server. install wraps the
 * program's log page, holdings page and frame dialogs so that their events are reported and
 * counted. start then runs the named script on its own thread, which reaches windows through the
 * e2e_steps helpers and polls with wait_for. The script and the windows share only the atomic end
 * counters and the pointer to the open instant-close dialog, which is guarded by close_lock. On a
 * failure give_up ends the handled windows and closes the frame; the destructor sets stopping_
 * before joining the thread.
 */
#include "tests/e2e/trade_driver.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <json/value.h>

#include "platform/ui/controls/list_box.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/core/wnd_widget.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/frame/bottom_page_factory.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/instant_close_dlg.h"
#include "qrx_client/orders/instant_open_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/prices/view_advaced_price.h"
#include "qrx_client/queries/pages/log_list_dlg.h"
#include "qrx_client/session/frame_dialogs.h"
#include "qrx_client/session/product_trade_defaults.h"
#include "qrx_client/settings/dlg_set_currency_showing.h"
#include "tests/app/probe_lines.h"
#include "tests/e2e/driver_steps.h"
#include "tests/e2e/idle_rest.h"
#include "tests/e2e/page_flows.h"

namespace {

using namespace e2e_steps;

constexpr ui::UINT holdings_template = 9701;
// Posted to the frame to open the instant-open dialog, as the customer's command does.
constexpr int command_instant_open = 236;
// Posted to the frame to open the currency display dialog.
constexpr int command_currency_display = 32775;

// ---- what the script shares with the windows ----

// The instant-close dialog the holdings stand-in opened; the price path reads it under the
// lock, and the dialog's creator drops it under the lock before the dialog goes.
std::mutex close_lock;
// Points at the stack dialog inside run_instant_close only while its DoModal runs; it is null at
// every other time.
CInstantCloseDlg* open_close = nullptr;

// Each counter is raised once per ended dialog; a step reads it before acting and then waits for
// it to pass that value, so an earlier dialog's end cannot satisfy the wait.
std::atomic<int> open_ended{0};
std::atomic<int> open_last_result{0};
std::atomic<int> close_ended{0};
std::atomic<int> close_last_result{0};

// The log page, reporting each line as its writer adds it.
class reporting_log final : public CLogListDlg {
public:
    // The line is reported before the base page gets it; a null text is reported as an empty one.
    void add_entry(int kind, const char* text) override {
        say("log " + std::to_string(kind) + " " + (text != nullptr ? text : ""));
        CLogListDlg::add_entry(kind, text);
    }
};

// Stands in for the holdings page, which the program does not have yet: its refreshes are
// reported and pushed prices reach the instant-close dialog it opened, as the page's own
// price path would hand them on.
class holdings_stand_in final : public ui::CDialog, public hold_list_page {
public:
    holdings_stand_in() : ui::CDialog(holdings_template) {}
    ~holdings_stand_in() override { DestroyInDestructor(); }

    bool create_page(ui::CWnd& parent) override {
        static std::once_flag once;
        std::call_once(once, [] {
            ui::register_dialog_template(
                {holdings_template, "", ui::WS_CHILD, 0, 0, 0, 100, 60, "宋体", 9, {}});
        });
        return Create(holdings_template, &parent) != 0;
    }
    ui::CWnd& page_window() override { return *this; }
    void refresh() override { say("holdings refresh"); }
    // True only while a close dialog for exactly this code is open, so pushed prices are routed
    // here only for that product.
    bool has_pair(const char* code) override {
        std::lock_guard hold(close_lock);
        return open_close != nullptr && code != nullptr && open_close->product_code == code;
    }
    bool converts_with(const char*) override { return false; }
    // Holding close_lock keeps the dialog alive for the call, because run_instant_close clears the
    // pointer under the same lock before the dialog is destroyed.
    void update_price(const char* code, double sell, double buy, int decimals) override {
        std::lock_guard hold(close_lock);
        if (open_close != nullptr && code != nullptr) {
            open_close->update_price(code, sell, buy, decimals);
        }
    }
    // With no rows counted, the close-all calls have nothing to do and do nothing.
    int count_usd_rows() override { return 0; }
    int count_cny_rows() override { return 0; }
    void start_close_all_usd() override {}
    void start_close_all_cny() override {}
};

// The program's instant-open dialogs, each reporting how it ended.
class reported_instant_open final : public instant_open_dialog {
public:
    explicit reported_instant_open(std::unique_ptr<instant_open_dialog> real)
        : real_(std::move(real)) {}
    std::string get_product() override { return real_->get_product(); }
    void set_rates(const std::string& sell, const std::string& buy) override {
        real_->set_rates(sell, buy);
    }
    // The result is stored before the counter is raised, so a waiter that sees the new count also
    // sees this result.
    int DoModal() override {
        const int result = real_->DoModal();
        say("trade instant open ended " + std::to_string(result));
        open_last_result = result;
        ++open_ended;
        return result;
    }

private:
    std::unique_ptr<instant_open_dialog> real_;
};

class reporting_dialogs final : public frame_dialogs {
public:
    explicit reporting_dialogs(frame_dialogs& real) : real_(real) {}
    // A null from the real factory is passed on unchanged, so the caller fails as it would without
    // the wrapper.
    std::unique_ptr<instant_open_dialog> make_instant_open(ui::CWnd* parent,
                                                           const order_presets& presets) override {
        std::unique_ptr<instant_open_dialog> made = real_.make_instant_open(parent, presets);
        if (made == nullptr) {
            return nullptr;
        }
        return std::make_unique<reported_instant_open>(std::move(made));
    }
    void run_combo_order(const order_presets& p) override { real_.run_combo_order(p); }
    void run_open_order(const order_presets& p) override { real_.run_open_order(p); }
    void run_account_query() override { real_.run_account_query(); }
    void run_sys_cfg_query(ui::CWnd* w) override { real_.run_sys_cfg_query(w); }
    void run_currency_showing(ui::CWnd* w) override { real_.run_currency_showing(w); }
    void run_trade_settings(ui::CWnd* w) override { real_.run_trade_settings(w); }
    void run_transfer(ui::CWnd* w) override { real_.run_transfer(w); }

private:
    frame_dialogs& real_;
};

// A position as the holdings query gives it.
struct position_row {
    std::string contract;
    // Joins the reply's DYHB and DEHB fields in that order, the form position_of compares with
    // product codes such as EURUSD.
    std::string code;
    std::string side;
    std::string open_rate;
    std::string lots;
};

// Opens the instant-close dialog for `row` as the holdings page does on a click of its close
// rate, modally here on the user-interface thread.
void run_instant_close(const position_row& row) {
    CInstantCloseDlg dlg;
    dlg.contract_id = row.contract;
    dlg.product_code = row.code;
    dlg.position_side = row.side;
    // A position whose side is 买 is closed with 卖; any other side is closed with 买.
    dlg.close_side = row.side == "买" ? "卖" : "买";
    dlg.open_rate = row.open_rate;
    dlg.lots = row.lots;
    dlg.tolerance_points = trade_defaults_of(row.code, *get_cfg_mgr().values()).points;
    // Seeds the dialog with the stored prices so its rate shows before the next push; this is
    // skipped when there is no frame or no store for the code.
    if (CMainFrame* frame = g_main_frame.load()) {
        if (vex::mkst::istock_mgr* store = frame->find_stock(row.code.c_str())) {
            const record_prices prices = copy_prices(*store);
            dlg.update_price(row.code, prices.sell, prices.buy, prices.decimals);
        }
    }
    {
        std::lock_guard hold(close_lock);
        open_close = &dlg;
    }
    const ui::INT_PTR result = dlg.DoModal();
    {
        std::lock_guard hold(close_lock);
        open_close = nullptr;
    }
    // The result is stored before close_ended is raised, for the same reason as in the open
    // wrapper.
    say("trade instant close ended " + std::to_string(result));
    close_last_result = static_cast<int>(result);
    ++close_ended;
}

// Pins the product twice and another product between, reporting the rate label each time.
void follow_pins(ui::HWND dialog, int label_id, const std::string& code) {
    const pins& own = pins_of(code);
    // EURUSD's other product is GBPUSD, and every other code's is EURUSD.
    const pins& other = pins_of(code == "EURUSD" ? "GBPUSD" : "EURUSD");
    // Pins own index 0, then the other product at index 1, then own index 1; the label must follow
    // only its own product.
    pin(own, 0);
    expect(wait_for([&] { return near_pin(item_text(dialog, label_id), own, 0); }),
           "first pin not shown");
    say("trade rate own pinned " + item_text(dialog, label_id) + " bid " + own.bid[0]);
    pin(other, 1);
    // The label is read after the other product has ticked, which shows whether its prices leaked
    // into this dialog.
    pause(1200);  // several ticks of the other product
    say("trade rate other pinned " + item_text(dialog, label_id));
    pin(own, 1);
    expect(wait_for([&] { return near_pin(item_text(dialog, label_id), own, 1); }),
           "second pin not shown");
    say("trade rate own pinned " + item_text(dialog, label_id) + " bid " + own.bid[1]);
    // Both pins are released so that later steps see the live feed again.
    unpin(code);
    unpin(other.code);
}

std::vector<position_row> positions() {
    Json::Value reply;
    expect(get_core_txn_sender().query_positions(reply), "holdings query");
    std::vector<position_row> rows;
    // Each element of the reply's "array" becomes one row, kept in the order the query gives.
    for (const Json::Value& r : reply["array"]) {
        rows.push_back({r["HYH"].asString(), r["DYHB"].asString() + r["DEHB"].asString(),
                        r["MMFX"].asString(), r["HYJG"].asString(), r["JYSS"].asString()});
    }
    return rows;
}

void report_positions() {
    for (const position_row& row : positions()) {
        say("trade position " + row.contract + " " + row.code + " " + row.side + " " + row.lots);
    }
}

std::string product_of(ui::HWND dialog) {
    return on_ui([dialog] {
        auto* d = window_of<CInstantOpenDlg>(dialog);
        return d != nullptr ? d->get_product() : std::string();
    });
}

ui::HWND open_by_command() {
    post_command(command_instant_open);
    const ui::HWND dialog = wait_shown<CInstantOpenDlg>("instant-open dialog");
    say("trade open " + product_of(dialog) + " " + item_text(dialog, CInstantOpenDlg::IDC_RATE));
    return dialog;
}

// `before` must be read before the dialog could end, otherwise a fast end would be missed and the
// wait would time out.
void wait_ended(std::atomic<int>& ended, int before, const std::string& what) {
    expect(wait_for([&] { return ended.load() > before; }), what + " did not end");
}

// 确定, then the dialog's state once its worker returned.
void ok_and_wait_idle(ui::HWND dialog) {
    press_ok(dialog);
    // Waits until the worker is no longer running, then reports whether the dialog is still shown
    // and whether OK is enabled.
    expect(wait_for([dialog] { return !working(dialog); }), "worker still running");
    say(std::string("trade idle ") + (visible(dialog) ? "1" : "0") + " " +
        (item_enabled(dialog, ui::IDOK) ? "1" : "0"));
}

void cancel(ui::HWND dialog, std::atomic<int>& ended) {
    // The count is taken before the click for the reason given at wait_ended.
    const int before = ended;
    click(dialog, ui::IDCANCEL);
    wait_ended(ended, before, "cancelled dialog");
}

// ---- the steps ----

// The product traded.
std::string open_by_command_and_follow_pins() {
    // Read before opening, so the end of this dialog is the one waited for.
    const int before = open_ended;
    const ui::HWND dialog = open_by_command();
    const std::string product = product_of(dialog);
    follow_pins(dialog, CInstantOpenDlg::IDC_RATE, product);
    press_ok(dialog);
    take_receipt(dialog);
    wait_ended(open_ended, before, "instant open");
    report_positions();
    return product;
}

void refusal() {
    // The test server refuses the next insOpen.do once, with the given URL-encoded text; the
    // dialog is expected to stay up, and is then cancelled.
    control("/testctl/fault?op=insOpen.do&kind=refuse&count=1&text=%3Cb%3Eno%3C%2Fb%3E%20%26%20more");
    const ui::HWND dialog = open_by_command();
    ok_and_wait_idle(dialog);
    cancel(dialog, open_ended);
}

// Each reply lost after the request went (not JSON, a reset, the connection cut after the
// position was opened) may follow an opened position: after its message the dialog ends and
// the holdings are asked for.
void transport_failures() {
    // Each kind is armed for one request and gets a fresh dialog, whose end is awaited before the
    // next kind.
    for (const char* kind : {"notjson", "reset", "cut"}) {
        control(std::string("/testctl/fault?op=insOpen.do&kind=") + kind + "&count=1");
        const int before = open_ended;
        const ui::HWND dialog = open_by_command();
        press_ok(dialog);
        wait_ended(open_ended, before, "instant open after a lost reply");
    }
}

void delayed_reply() {
    // The 4000 ms delay keeps the dialog busy while every way of pressing OK or closing it is
    // tried below.
    control("/testctl/fault?op=insOpen.do&kind=delay&ms=4000&count=1");
    const int before = open_ended;
    const ui::HWND dialog = open_by_command();
    press_ok(dialog);
    expect(wait_for([dialog] {
               auto* d = window_of<CInstantOpenDlg>(dialog);
               return d != nullptr && d->is_busy();
           }),
           "never busy");
    click(dialog, ui::IDOK);
    key(dialog, Qt::Key_Return);
    act([dialog] {
        if (ui::CWnd* d = ui::CWnd::FromHandle(dialog)) {
            d->SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(ui::IDOK, ui::BN_CLICKED), 0);
        }
    });
    act([dialog] {
        if (ui::CWnd* d = ui::CWnd::FromHandle(dialog)) {
            d->PostMessage(ui::WM_CLOSE);
        }
    });
    key(dialog, Qt::Key_Escape);
    // Shared so the flag outlives this step even if the user-interface thread runs the lambda
    // after wait_for gives up at 2000 ms.
    auto probe = std::make_shared<std::atomic<bool>>(false);
    act([probe] { *probe = true; });
    const bool served = wait_for([probe] { return probe->load(); }, 2000);
    const bool busy = on_ui([dialog] {
        auto* d = window_of<CInstantOpenDlg>(dialog);
        return d != nullptr && d->is_busy();
    });
    // Reports 1 only if the user-interface thread served the probe within 2000 ms and the dialog
    // was still busy, i.e. the dialog stays responsive yet held against the repeated OK and close
    // attempts.
    say(std::string("trade busy probe ") + (served && busy ? "1" : "0") + " shown " +
        (visible(dialog) ? "1" : "0"));
    take_receipt(dialog);
    wait_ended(open_ended, before, "delayed instant open");
}

// The price view shows the products the customer chose (none on a first start): EURUSD is
// chosen through the currency display as the customer chooses it.
void show_tile(const std::string& code) {
    post_command(command_currency_display);
    const ui::HWND dialog = wait_shown<dlg_set_currency_showing>("currency display");
    expect(on_ui([dialog, code] {
               ui::CWnd* d = ui::CWnd::FromHandle(dialog);
               auto* hidden = d != nullptr ? dynamic_cast<ui::CListBox*>(d->GetDlgItem(
                                                 dlg_set_currency_showing::IDC_HIDDEN))
                                           : nullptr;
               // The first hidden entry whose text starts with `code` (rfind at 0 is a prefix
               // test) is selected; when none starts with it, expect fails the script.
               for (int i = 0; hidden != nullptr && i < hidden->GetCount(); ++i) {
                   std::string text;
                   hidden->GetText(i, text);
                   if (text.rfind(code, 0) == 0) {
                       hidden->SetCurSel(i);
                       return true;
                   }
               }
               return false;
           }),
           code + " not among the hidden products");
    on_ui([dialog] {
        if (ui::CWnd* d = ui::CWnd::FromHandle(dialog)) {
            // Adds the selected entry to the shown products, and OK below applies the choice.
            QTest::mouseClick(d->GetDlgItem(dlg_set_currency_showing::IDC_ADD)->GetQWidget(),
                              Qt::LeftButton);
        }
        return true;
    });
    click(dialog, ui::IDOK);
}

// The tile of `code` and a point of its sell half; 0 without that tile. User-interface thread.
std::pair<ui::HWND, QPoint> sell_half_of(const std::string& code) {
    // Before the price view exists there is no tile, the same answer as a missing one.
    if (g_price_view == nullptr) {
        return {0, QPoint()};
    }
    for (dlg_ad_price* t : g_price_view->tiles()) {
        if (t->code() != code || t->GetQWidget() == nullptr) {
            continue;
        }
        const QRect area = t->GetQWidget()->rect();
        // Scans the tile's area in steps of 2 pixels and takes the first point where direction_at
        // answers 1.
        for (int y = area.top(); y < area.bottom(); y += 2) {
            for (int x = area.left(); x < area.right(); x += 2) {
                if (dlg_ad_price::direction_at(ui::CPoint(x, y)) == 1) {
                    return {t->GetSafeHwnd(), QPoint(x, y)};
                }
            }
        }
    }
    return {0, QPoint()};
}

void open_from_tile() {
    show_tile("EURUSD");
    const int before = open_ended;
    std::pair<ui::HWND, QPoint> found{0, QPoint()};
    // Polled, because the tile appears only once the price view has taken the new choice.
    expect(wait_for([&found] {
               found = sell_half_of("EURUSD");
               return found.first != 0;
           }),
           "no EURUSD tile with a sell half");
    const ui::HWND tile = found.first;
    const QPoint where = found.second;
    act([tile, where] {
        if (ui::CWnd* t = ui::CWnd::FromHandle(tile)) {
            QTest::mouseClick(t->GetQWidget(), Qt::LeftButton, {}, where);
        }
    });
    const ui::HWND dialog = wait_shown<CInstantOpenDlg>("tile's instant-open dialog");
    // Reports whether the product choice and IDC_BUY are enabled in a dialog opened from a tile.
    say("trade tile " + product_of(dialog) + " choice " +
        (item_enabled(dialog, CInstantOpenDlg::IDC_PRODUCT) ? "1" : "0") + " other " +
        (item_enabled(dialog, CInstantOpenDlg::IDC_BUY) ? "1" : "0"));
    press_ok(dialog);
    take_receipt(dialog);
    wait_ended(open_ended, before, "tile's instant open");
    report_positions();
}

ui::HWND open_close_for(const position_row& row) {
    // The dialog runs modally on the user-interface thread, while the script waits here until it
    // is shown.
    act([row] { run_instant_close(row); });
    const ui::HWND dialog = wait_shown<CInstantCloseDlg>("instant-close dialog");
    say("trade close " + row.contract + " " + item_text(dialog, CInstantCloseDlg::IDC_CLOSE_RATE));
    return dialog;
}

position_row position_of(const std::string& code) {
    for (const position_row& row : positions()) {
        if (row.code == code) {
            return row;
        }
    }
    // When several positions share the code, the first one the query lists is taken; when none
    // does, the script fails.
    throw script_failed("no position of " + code);
}

void close_position_and_follow_pins(const std::string& code) {
    const position_row row = position_of(code);
    const int before = close_ended;
    const ui::HWND dialog = open_close_for(row);
    follow_pins(dialog, CInstantCloseDlg::IDC_CLOSE_RATE, row.code);
    press_ok(dialog);
    take_receipt(dialog);
    wait_ended(close_ended, before, "instant close");
    // The closed contract must be absent from a fresh holdings query.
    for (const position_row& left : positions()) {
        expect(left.contract != row.contract, "position still held");
    }
    say("trade position gone " + row.contract);
}

void session_end_on_close(const std::string& code) {
    // The next insClose.do alone is answered with 9999; the close dialog must still end.
    control("/testctl/fault?op=insClose.do&kind=9999&count=1");
    const int before = close_ended;
    const ui::HWND dialog = open_close_for(position_of(code));
    press_ok(dialog);
    wait_ended(close_ended, before, "instant close at the session's end");
}

void session_end_on_open() {
    // As above, but the open request is answered with 9998.
    control("/testctl/fault?op=insOpen.do&kind=9998&count=1");
    const int before = open_ended;
    const ui::HWND dialog = open_by_command();
    press_ok(dialog);
    wait_ended(open_ended, before, "instant open at the session's end");
}

// After a failure: whatever the script left open ends, and so does the program.
void give_up() {
    // Up to 10 rounds, each ending one visible top-level window the driver handles, with a 200 ms
    // pause so it is gone before the next look; the loop stops when none is left.
    for (int i = 0; i < 10; ++i) {
        const bool ended = on_ui([] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                ui::CWnd* owner = ui::detail::owner_of(widget);
                if (owner != nullptr && widget->isVisible() && trade_driver::handles(owner)) {
                    static_cast<ui::CDialog*>(owner)->EndDialog(ui::IDCANCEL);
                    return true;
                }
            }
            return false;
        });
        if (!ended) {
            break;
        }
        pause(200);
    }
    // The frame is asked to close last, once no handled dialog is left to block it.
    act([] {
        if (ui::CWnd* frame = ui::AfxGetMainWnd()) {
            frame->PostMessage(ui::WM_CLOSE);
        }
    });
}

}  // namespace

trade_driver::trade_driver(std::string script) : script_(std::move(script)) {}

trade_driver::~trade_driver() {
    // Set before the join, so a script failing because the program is shutting down does not call
    // give_up.
    stopping_ = true;
    if (thread_.joinable()) {
        ui::join_serving(thread_);
    }
}

void trade_driver::install() {
    bottom_page_factory& pages = get_bottom_page_factory();
    // The idle script rests on the program's own pages, the page scripts work through its own
    // holdings page.
    if (!idle_rest::is_script(script_)) {
        pages.register_log_list([] { return std::make_unique<reporting_log>(); });
        if (!page_flows::has_script(script_)) {
            pages.register_hold_list([] { return std::make_unique<holdings_stand_in>(); });
        }
    }
    if (frame_dialogs* real = get_frame_dialogs()) {
        // Built on the first call only, around the first real dialogs; being static, it stays
        // valid for as long as the program keeps the pointer passed to set_frame_dialogs.
        static reporting_dialogs reporting(*real);
        set_frame_dialogs(&reporting);
    }
}

void trade_driver::start() {
    // A second call while the thread exists does nothing.
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
}

bool trade_driver::handles(ui::CWnd* window) {
    // The windows the driver answers itself: trade dialogs, receipts, the currency display and
    // those of the page and idle scripts; give_up ends only these.
    return dynamic_cast<CTradeDlg*>(window) != nullptr ||
           dynamic_cast<COrderReceiptDlg*>(window) != nullptr ||
           dynamic_cast<dlg_set_currency_showing*>(window) != nullptr ||
           page_flows::handles(window) || idle_rest::handles(window);
}

void trade_driver::run() {
    try {
        // The first product opened is closed later on; session_end_on_close needs a EURUSD
        // position still held, such as the one open_from_tile buys.
        if (script_ == "trade") {
            const std::string first = open_by_command_and_follow_pins();
            refusal();
            transport_failures();
            delayed_reply();
            open_from_tile();
            close_position_and_follow_pins(first);
            session_end_on_close("EURUSD");
        } else if (script_ == "session9998") {
            session_end_on_open();
        } else if (page_flows::has_script(script_)) {
            page_flows::run(script_);
        } else if (idle_rest::is_script(script_)) {
            idle_rest::run();
        } else {
            throw script_failed("no script " + script_);
        }
        // Reported only when the script returned without throwing.
        say("trade done");
        // Only page scripts close the program at their end.
        if (page_flows::has_script(script_)) {
            // The customer closes the program.
            act([] {
                if (ui::CWnd* frame = ui::AfxGetMainWnd()) {
                    frame->PostMessage(ui::WM_CLOSE);
                }
            });
        }
    } catch (const std::exception& e) {
        say(std::string("trade failed ") + e.what());
        // While stopping, the shutdown is already under way, so nothing is closed from here.
        if (!stopping_) {
            give_up();
        }
    }
}
