#include "tests/e2e/page_flows.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/controls/statics/static_risk.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/frame/account_dlg.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/toolbar_view.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/close_all_dlg.h"
#include "qrx_client/orders/close_order_dlg.h"
#include "qrx_client/orders/combo_order_dlg.h"
#include "qrx_client/orders/instant_close_dlg.h"
#include "qrx_client/orders/instant_open_dlg.h"
#include "qrx_client/orders/open_order_dlg.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/order_ranges.h"
#include "qrx_client/orders/update_open_order_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"
#include "qrx_client/queries/delivery/pdp_dlg.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "qrx_client/session/account_funds_refresh.h"
#include "tests/app/probe_lines.h"
#include "tests/e2e/driver_steps.h"
#include "tests/queries/tree_click.h"

namespace page_flows {
namespace {

using namespace e2e_steps;

// The toolbar's button that closes all positions of the dollar account.
constexpr int close_all_usd_button = 3;

std::string joined(const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out += (i == 0 ? "" : "|") + cells[i];
    }
    return out;
}

void save_picture(ui::HWND window, const char* name) {
    const std::string folder = env_or("QRX_E2E_PICTURES", "");
    if (folder.empty()) {
        return;
    }
    expect(on_ui([window, &folder, name] {
               ui::CWnd* w = ui::CWnd::FromHandle(window);
               return w != nullptr &&
                      w->GetQWidget()->grab().save(QString::fromStdString(folder + "/" + name));
           }),
           std::string("picture not saved: ") + name);
}

// ---- prices and rates ----

std::optional<product_quote> quote_now(const std::string& code) {
    return get_order_frame().quote_of(code);
}

// The client's quote of `code` once it holds the pinned price: the same over several ticks
// and near the pinned bid.
priced_quote pinned_quote(const std::string& code) {
    const pins& p = pins_of(code);
    pin(p, 0);
    const double bid = std::atof(p.bid[0]);
    for (int round = 0; round < 30; ++round) {
        const std::optional<product_quote> before = quote_now(code);
        pause(500);
        const std::optional<product_quote> after = quote_now(code);
        if (before && after && before->prices && after->prices &&
            before->prices->sell == after->prices->sell &&
            before->prices->buy == after->prices->buy &&
            std::fabs(after->prices->sell - bid) < bid / 100) {
            return priced_quote{*after->prices, after->decimals};
        }
    }
    throw script_failed(code + " never held its pinned price");
}

// The rate at `share` of the range, with the product's decimals.
std::string rate_within(const rate_range& range, double share, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rate = std::round((range.low + (range.high - range.low) * share) * scale) / scale;
    return string_format("%.*f", decimals, rate);
}

// ---- the windows ----

// Picks the entry of the dialog's product box that starts with `code`, as a choice in the
// list does.
void choose_product(ui::HWND dialog, int box_id, const std::string& code) {
    expect(on_ui([dialog, box_id, &code] {
               ui::CWnd* d = ui::CWnd::FromHandle(dialog);
               auto* box =
                   d != nullptr ? dynamic_cast<ui::CComboBox*>(d->GetDlgItem(box_id)) : nullptr;
               for (int i = 0; box != nullptr && i < box->GetCount(); ++i) {
                   std::string text;
                   box->GetLBText(i, text);
                   if (text.rfind(code, 0) == 0) {
                       box->SetCurSel(i);
                       d->SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(box_id, ui::CBN_SELCHANGE),
                                      static_cast<ui::LPARAM>(box->GetSafeHwnd()));
                       return true;
                   }
               }
               return false;
           }),
           code + " not offered");
}

// A click on a control whose handler opens no modal window: handled once this returns.
void click_now(ui::HWND dialog, int id) {
    expect(on_ui([dialog, id] {
               ui::CWnd* d = ui::CWnd::FromHandle(dialog);
               ui::CWnd* item = d != nullptr ? d->GetDlgItem(id) : nullptr;
               if (item == nullptr) {
                   return false;
               }
               QTest::mouseClick(item->GetQWidget(), Qt::LeftButton);
               return true;
           }),
           "no control " + std::to_string(id));
}

// 确定 of a trade dialog, its receipt, and the dialog's end.
void confirm_trade(ui::HWND dialog) {
    press_ok(dialog);
    take_receipt(dialog);
    expect(wait_gone(dialog), "the trade dialog stayed after its receipt");
}

// The bottom view's current page if it is a P. User-interface thread.
template <class P>
P* current_page() {
    CBottomView* bottom = g_bottom_view;
    return bottom != nullptr ? dynamic_cast<P*>(bottom->current_page()) : nullptr;
}

struct shown_row {
    ui::HTREEITEM item = nullptr;
    std::vector<std::string> cells;
};

// The rows the page's tree shows, 人民币账户's first. User-interface thread.
std::vector<shown_row> rows_of(list_page& page, int columns) {
    std::vector<shown_row> rows;
    CCustomTreeChildCtrl& tree = page.tree().GetTreeCtrl();
    for (int root = 0; root < 2; ++root) {
        if (page.root_item(root) == nullptr) {
            continue;
        }
        for (ui::HTREEITEM item = tree.GetChildItem(page.root_item(root)); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            shown_row row{item, {}};
            for (int column = 0; column < columns; ++column) {
                row.cells.push_back(page.tree().GetItemText(item, column));
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Waits until the current page is a P with no load running whose rows satisfy `done`; whether
// they did. `seen` holds the page's window and the rows it last showed.
template <class P>
bool page_shows(int columns, const std::function<bool(const std::vector<shown_row>&)>& done,
                std::pair<ui::HWND, std::vector<shown_row>>& seen) {
    return wait_for([&] {
        P* page = current_page<P>();
        if (page == nullptr || page->is_loading()) {
            return false;
        }
        seen = {page->GetSafeHwnd(), rows_of(*page, columns)};
        return done(seen.second);
    });
}

// As page_shows, failing the script with `what` when the rows never satisfy `done`.
template <class P>
std::pair<ui::HWND, std::vector<shown_row>> wait_page(
    int columns, const std::function<bool(const std::vector<shown_row>&)>& done,
    const std::string& what) {
    std::pair<ui::HWND, std::vector<shown_row>> seen;
    expect(page_shows<P>(columns, done, seen), what);
    return seen;
}

void report(const char* prefix, const std::vector<shown_row>& rows) {
    for (const shown_row& row : rows) {
        say(std::string(prefix) + joined(row.cells));
    }
}

// The first row whose cell `column` reads `text`; null for none.
const shown_row* find_row(const std::vector<shown_row>& rows, int column, const std::string& text) {
    for (const shown_row& row : rows) {
        if (row.cells.at(static_cast<std::size_t>(column)) == text) {
            return &row;
        }
    }
    return nullptr;
}

bool has_row(const std::vector<shown_row>& rows, int column, const std::string& text) {
    return find_row(rows, column, text) != nullptr;
}

const shown_row& row_where(const std::vector<shown_row>& rows, int column,
                           const std::string& text) {
    const shown_row* row = find_row(rows, column, text);
    if (row == nullptr) {
        throw script_failed("no row with " + text);
    }
    return *row;
}

// A click on a cell of a page's row, queued: it may open a modal dialog.
void click_cell(ui::HWND page, ui::HTREEITEM row, int column) {
    act([page, row, column] {
        if (auto* p = window_of<list_page>(page)) {
            p->tree().GetTreeCtrl().EnsureVisible(row);
            queries_test::send_tree_cell_click(p->tree(), row, column);
        }
    });
}

// ---- pending orders ----

constexpr int order_columns = 10;
const char* const pending_product = "EURUSD";

// 开仓挂单 by command 235: a sell above the price, which waits as a limit, at `rate`.
void place_open_order(const std::string& rate) {
    post_command(CMainFrame::ID_OPEN_ORDER);
    const ui::HWND dialog = wait_shown<dlg_open_order>("开仓挂单");
    choose_product(dialog, dlg_open_order::IDC_PRODUCT, pending_product);
    click_now(dialog, dlg_open_order::IDC_SELL);
    set_item_text(dialog, dlg_open_order::IDC_RATE, rate);
    say("order sent 开仓挂单 " + rate);
    confirm_trade(dialog);
}

struct combined_rates {
    std::string open;
    std::string stop_loss;
    std::string take_profit;
};

// 开仓（组合）挂单 by command 239: a buy below the price, with both conditions; the rates sent.
combined_rates place_combined_order(const priced_quote& quote) {
    post_command(CMainFrame::ID_COMBO_ORDER);
    const ui::HWND dialog = wait_shown<dlg_combo_order>("开仓（组合）挂单");
    choose_product(dialog, dlg_combo_order::IDC_PRODUCT, pending_product);
    click_now(dialog, dlg_combo_order::IDC_BUY);
    const int decimals = rate_decimals(quote.decimals);
    const std::string open = rate_within(
        open_band_side(pending_product, quote.buy, quote.buy - 1, decimals), 0.5, decimals);
    set_item_text(dialog, dlg_combo_order::IDC_OPEN_RATE, open);
    const condition_ranges ranges =
        combo_ranges_at(pending_product, std::atof(open.c_str()), quote, true, decimals);
    click_now(dialog, dlg_combo_order::IDC_TAKE_PROFIT_CHECK);
    click_now(dialog, dlg_combo_order::IDC_STOP_LOSS_CHECK);
    const std::string take_profit = rate_within(ranges.take_profit, 0.5, decimals);
    const std::string stop_loss = rate_within(ranges.stop_loss, 0.5, decimals);
    set_item_text(dialog, dlg_combo_order::IDC_TAKE_PROFIT, take_profit);
    set_item_text(dialog, dlg_combo_order::IDC_STOP_LOSS, stop_loss);
    say("order sent 组合挂单 " + open + "|" + stop_loss + "|" + take_profit);
    confirm_trade(dialog);
    return {open, stop_loss, take_profit};
}

void pending_orders() {
    const priced_quote quote = pinned_quote(pending_product);
    const int decimals = rate_decimals(quote.decimals);
    const rate_range above = open_band_side(pending_product, quote.sell, quote.sell + 1, decimals);
    place_open_order(rate_within(above, 0.5, decimals));
    place_combined_order(quote);

    // Each order asked for the pending-order page, which shows both.
    auto [page, rows] = wait_page<COrderListDlg>(
        order_columns, [](const auto& shown) { return shown.size() == 2; },
        "the pending-order page never showed both orders");
    report("order row ", rows);
    save_picture(page, "orders.png");

    // The open order's rate cell: 开仓挂单修改 with the row's presets, a new rate, its receipt
    // and the page reloaded.
    const shown_row open_row = row_where(rows, 2, "开仓挂单");
    const std::string number = open_row.cells[0];
    click_cell(page, open_row.item, COrderListDlg::open_rate_column);
    const ui::HWND modify = wait_shown<CUpdateOpenOrderDlg>("开仓挂单修改");
    std::vector<std::string> presets;
    for (int id : {CUpdateOpenOrderDlg::IDC_ORDER_NO, CUpdateOpenOrderDlg::IDC_PAIR,
                   CUpdateOpenOrderDlg::IDC_DIRECTION, CUpdateOpenOrderDlg::IDC_LOTS,
                   CUpdateOpenOrderDlg::IDC_RATE}) {
        presets.push_back(item_text(modify, id));
    }
    say("order modify " + joined(presets));
    const std::string moved = rate_within(above, 0.75, decimals);
    set_item_text(modify, CUpdateOpenOrderDlg::IDC_RATE, moved);
    say("order sent 开仓挂单修改 " + moved);
    confirm_trade(modify);
    rows = wait_page<COrderListDlg>(
               order_columns,
               [&](const auto& shown) {
                   const shown_row* row = find_row(shown, 0, number);
                   return row != nullptr && row->cells[6] == moved;
               },
               "the modified rate never showed")
               .second;
    say("order modified " + number + " " + row_where(rows, 0, number).cells[6]);

    // 撤销 of the combined order: the question (which the program's driver answers with OK),
    // the receipt, and the page reloaded without it.
    const shown_row combined = row_where(rows, 2, "组合挂单");
    click_cell(page, combined.item, COrderListDlg::cancel_column);
    take_receipt(0);
    rows =
        wait_page<COrderListDlg>(
            order_columns, [&](const auto& shown) { return !has_row(shown, 0, combined.cells[0]); },
            "the cancelled order stayed")
            .second;
    say("order gone " + combined.cells[0]);
    report("order row ", rows);
}

// ---- holdings and history ----

constexpr int hold_columns = CHoldListDlg::column_count;
constexpr int history_columns = 11;

// 即时开仓 of `code` by command 236: a sell as the dialog opens, or a buy.
void open_position(const std::string& code, bool buy = false) {
    post_command(CMainFrame::ID_INSTANT_OPEN);
    const ui::HWND dialog = wait_shown<CInstantOpenDlg>("即时开仓");
    choose_product(dialog, CInstantOpenDlg::IDC_PRODUCT, code);
    if (buy) {
        click_now(dialog, CInstantOpenDlg::IDC_BUY);
    }
    confirm_trade(dialog);
}

// The toolbar's button clicked as the user clicks it.
void click_toolbar_button(int index) {
    act([index] {
        if (CToolbarView* bar = g_toolbar_view) {
            const ui::CRect& rect = bar->button_rect(index);
            const ui::LPARAM at =
                ui::MAKELPARAM(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
            bar->SendMessage(ui::WM_MOUSEMOVE, 0, at);
            bar->SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, at);
            bar->SendMessage(ui::WM_LBUTTONUP, 0, at);
        }
    });
}

void close_one_from_its_row(ui::HWND page, const shown_row& row) {
    click_cell(page, row.item, CHoldListDlg::rate_column);
    const ui::HWND dialog = wait_shown<CInstantCloseDlg>("即时平仓");
    std::vector<std::string> shown;
    for (int id : {CInstantCloseDlg::IDC_CONTRACT, CInstantCloseDlg::IDC_PRODUCT,
                   CInstantCloseDlg::IDC_POSITION_SIDE, CInstantCloseDlg::IDC_CLOSE_SIDE,
                   CInstantCloseDlg::IDC_LOTS, CInstantCloseDlg::IDC_OPEN_RATE}) {
        shown.push_back(item_text(dialog, id));
    }
    say("hold close " + joined(shown));
    confirm_trade(dialog);
}

// The close-all's result list: its rows reported, then closed with its close box.
void take_close_all_results() {
    const ui::HWND list = wait_shown<CCloseAllDlg>("close-all result list");
    const std::vector<std::string> results = on_ui([list] {
        std::vector<std::string> out;
        ui::CWnd* d = ui::CWnd::FromHandle(list);
        auto* rows =
            d != nullptr
                ? dynamic_cast<ui::CListCtrl*>(d->GetDlgItem(CCloseAllDlg::IDC_RESULT_LIST))
                : nullptr;
        for (int i = 0; rows != nullptr && i < rows->GetItemCount(); ++i) {
            out.push_back(rows->GetItemText(i, 0) + "|" + rows->GetItemText(i, 1));
        }
        return out;
    });
    for (const std::string& result : results) {
        say("close all " + result);
    }
    act([list] {
        if (ui::CWnd* d = ui::CWnd::FromHandle(list)) {
            d->PostMessage(ui::WM_CLOSE);
        }
    });
    expect(wait_gone(list), "the close-all result list stayed");
}

void history_and_export() {
    const int tab = on_ui([] {
        CBottomView* bottom = g_bottom_view;
        return bottom != nullptr ? bottom->tab_count() - 2 : -1;
    });
    expect(tab > 0, "no bottom view");
    click_bottom_tab(tab);
    const ui::HWND page =
        wait_page<CHistoryListDlg>(
            history_columns, [](const auto&) { return true; }, "平仓历史 never showed")
            .first;
    // 查 询 as the page opens: today's closes.
    click_now(page, CHistoryListDlg::IDC_QUERY);
    const std::vector<shown_row> rows =
        wait_page<CHistoryListDlg>(
            history_columns,
            [](const auto& shown) {
                return !shown.empty() && shown.front().cells[0] != "没有平仓记录";
            },
            "no closed positions listed")
            .second;
    report("history row ", rows);
    save_picture(page, "history.png");

    const std::string path = env_or("QRX_E2E_EXPORT", "");
    expect(!path.empty(), "no QRX_E2E_EXPORT");
    ui::CFileDialog::set_answer_hook([path](const ui::file_dialog_request&, std::string& chosen) {
        chosen = path;
        return true;
    });
    click_now(page, CHistoryListDlg::IDC_EXPORT);
    const bool written = wait_for([page] {
        auto* p = window_of<CHistoryListDlg>(page);
        return p != nullptr && !p->is_exporting();
    });
    ui::CFileDialog::set_answer_hook(nullptr);
    expect(written, "the export never ended");
    say("history exported");
}

// The account panel of the currency `key`; null for none. User-interface thread.
CAccountDlg* panel_of(const char* key) {
    CAccountView* view = g_account_view;
    return view != nullptr ? view->find_panel(key) : nullptr;
}

// The text of an account panel's control. User-interface thread.
std::string panel_text(const char* key, int id) {
    CAccountDlg* panel = panel_of(key);
    std::string text;
    if (panel != nullptr) {
        panel->GetDlgItemText(id, text);
    }
    return text;
}

// Each account panel's balance as its window shows it, beside the balance the server now
// reports for that account: "funds CNY <shown>|<server's>".
void report_funds() {
    fund_book server_funds;
    expect(refresh_account_funds(
               [](Json::Value& reply) { return get_core_txn_sender().query_account_info(reply); },
               server_funds),
           "the server's funds could not be read");
    for (const char* key : {"CNY", "USD"}) {
        const std::optional<account_fund_record> record = server_funds.find(key);
        const std::string reported =
            record ? string_format("%.2lf", record->cash_balance + record->exchange_balance) : "";
        // The panel's control takes its text on the user-interface thread, a moment after the
        // refresh stored it.
        std::string shown;
        wait_for(
            [&] {
                shown = on_ui([key] { return panel_text(key, CAccountDlg::IDC_BALANCE); });
                return shown == reported;
            },
            5000);
        say(std::string("funds ") + key + " " + shown + "|" + reported);
    }
}

void holdings_and_history() {
    // Each open asks for the holdings page, which shows it. A person opens the next position
    // once the page shows the last: a page still loading takes no second request, so opens
    // faster than the page loads would leave it one behind until the next load.
    ui::HWND page = 0;
    std::vector<shown_row> rows;
    for (const char* code : {"EURUSD", "GBPUSD", "XAUCNY", "XAUCNY"}) {
        open_position(code);
        const std::size_t opened = rows.size() + 1;
        std::tie(page, rows) = wait_page<CHoldListDlg>(
            hold_columns, [opened](const auto& shown) { return shown.size() == opened; },
            std::string("the holdings page never showed the position of ") + code);
    }
    report("hold row ", rows);
    save_picture(page, "holdings.png");

    const shown_row gold = row_where(rows, 2, "XAUCNY");
    close_one_from_its_row(page, gold);
    rows = wait_page<CHoldListDlg>(
               hold_columns, [&](const auto& shown) { return !has_row(shown, 0, gold.cells[0]); },
               "the closed position stayed")
               .second;
    say("hold gone " + gold.cells[0]);
    report_funds();

    // 全部平仓 of the dollar account: two questions (answered with OK by the program's
    // driver), the result list, then the holdings page again.
    click_toolbar_button(close_all_usd_button);
    take_close_all_results();
    rows = wait_page<CHoldListDlg>(
               hold_columns,
               [](const auto& shown) {
                   return !has_row(shown, 2, "EURUSD") && !has_row(shown, 2, "GBPUSD");
               },
               "the dollar positions stayed")
               .second;
    say("hold left " + std::to_string(rows.size()));
    report("hold row ", rows);
    report_funds();

    history_and_export();
}

// The dialog of class D that a click on the cell `column` of GBPUSD's row on the holdings page
// opens.
template <class D>
ui::HWND open_from_gbpusd_row(int column, const std::string& what) {
    const auto [page, rows] = wait_page<CHoldListDlg>(
        hold_columns, [](const auto& shown) { return has_row(shown, 2, "GBPUSD"); },
        "the holdings page never showed the position of GBPUSD");
    click_cell(page, row_where(rows, 2, "GBPUSD").item, column);
    return wait_shown<D>(what);
}

// The session's end takes `dialog` away ("<prefix>gone"), then the frame.
void dialog_then_frame_gone(ui::HWND dialog, const std::string& prefix) {
    expect(wait_gone(dialog), "the dialog stayed after the session's end");
    say(prefix + "gone");
    expect(wait_for([] { return ui::AfxGetMainWnd() == nullptr; }),
           "the frame stayed after the session's end");
}

// 即时平仓 opened from GBPUSD's row and left open while the bank ends the session: the test
// server answers the next notice poll with 9999. The dialog must go without a close sent, and
// then the frame, which starts the client again for a new login. The script ends once the frame
// is gone, so that nothing of its own reaches a frame that is ending:
//   "session close <product>"  the dialog as it opened;
//   "session close gone".
void session_ended_under_an_open_close() {
    const ui::HWND dialog =
        open_from_gbpusd_row<CInstantCloseDlg>(CHoldListDlg::rate_column, "即时平仓");
    say("session close " + item_text(dialog, CInstantCloseDlg::IDC_PRODUCT));
    control("/testctl/fault?op=sys.do&kind=9999&count=1");
    dialog_then_frame_gone(dialog, "session close ");
}

// 平仓挂单 opened from GBPUSD's row, its price pinned, with a stop-loss in the middle of its
// range, sent while the test server answers the order 9999 and the page's refresh after it 9999
// too: the dialog ends on the order's answer, and then the frame, which starts the client again
// for a new login. The script ends once the frame is gone:
//   "session order <product>"  the dialog as it opened;
//   "session order gone".
void session_ended_by_a_close_order() {
    pinned_quote("GBPUSD");
    const ui::HWND dialog =
        open_from_gbpusd_row<CCloseOrderDlg>(CHoldListDlg::stop_loss_column, "平仓挂单");
    say("session order " + item_text(dialog, CCloseOrderDlg::IDC_PAIR));
    click_now(dialog, CCloseOrderDlg::IDC_STOP_LOSS_BOX);
    // "[ low , high ]", with the rate's decimals.
    const std::string range = on_ui([dialog] {
        auto* d = window_of<CCloseOrderDlg>(dialog);
        return d != nullptr ? d->sl_range() : std::string();
    });
    const std::vector<std::string> limits = split_tokens(range, "[ ,]", 0);
    expect(limits.size() == 2, "no stop-loss range: " + range);
    const std::size_t point = limits[0].find('.');
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(limits[0].size() - point - 1);
    const rate_range stop_loss{std::atof(limits[0].c_str()), std::atof(limits[1].c_str())};
    expect(stop_loss.high > stop_loss.low, "an empty stop-loss range: " + range);
    set_item_text(dialog, CCloseOrderDlg::IDC_STOP_LOSS, rate_within(stop_loss, 0.5, decimals));
    control("/testctl/fault?op=orClose.do&kind=9999&count=1");
    control("/testctl/fault?op=unQuery.do&kind=9999&count=1");
    press_ok(dialog);
    dialog_then_frame_gone(dialog, "session order ");
}

// ---- a cancel under way when the session ends ----

// How long the test server holds the cancel's reply.
constexpr int held_cancel_ms = 8000;

// The pending-order page once it is current, has loaded and lists `done` rows.
std::pair<ui::HWND, std::vector<shown_row>> pending_order_page(
    const std::function<bool(const std::vector<shown_row>&)>& done, const std::string& what) {
    const int tab = on_ui([] {
        CBottomView* bottom = g_bottom_view;
        return bottom != nullptr ? bottom->tab_count() - 3 : -1;
    });
    expect(tab > 0, "no bottom view");
    click_bottom_tab(tab);
    return wait_page<COrderListDlg>(order_columns, done, what);
}

// 撤销 of GBPUSD's pending open order, confirmed (the program's driver answers the question
// with OK), its reply held at the test server; once the cancel has reached the server, the
// server answers the next notice poll with 9999. The receipt, should it show, is taken as the
// customer takes it; the script ends once the frame is gone:
//   "order row <cells 0-9>"  the page before;
//   "cancel sent <order>"    the cancel has reached the server.
void cancel_under_way_when_the_session_ends() {
    const auto gbpusd_open = [](const shown_row& row) {
        return row.cells[3] == "GBPUSD" && row.cells[2] == "开仓挂单";
    };
    const auto [page, rows] = pending_order_page(
        [&](const auto& shown) { return std::any_of(shown.begin(), shown.end(), gbpusd_open); },
        "the pending-order page never showed GBPUSD's open order");
    report("order row ", rows);
    const shown_row& order = *std::find_if(rows.begin(), rows.end(), gbpusd_open);
    control("/testctl/fault?op=updateOr.do&kind=delay&count=1&ms=" +
            std::to_string(held_cancel_ms));
    click_cell(page, order.item, COrderListDlg::cancel_column);
    bool sent = false;
    for (int round = 0; round < 300 && !sent; ++round) {
        pause(50);
        sent = control("/testctl/requests").find("/updateOr.do") != std::string::npos;
    }
    expect(sent, "the cancel never reached the server");
    control("/testctl/fault?op=sys.do&kind=9999&count=1");
    say("cancel sent " + order.cells[0]);
    expect(wait_for(
               [] {
                   return shown_window<COrderCancleRetDlg>() != 0 || ui::AfxGetMainWnd() == nullptr;
               },
               held_cancel_ms + 15000),
           "neither the cancel's receipt showed nor did the frame go");
    if (on_ui([] { return shown_window<COrderCancleRetDlg>() != 0; })) {
        take_receipt(0);
    }
    expect(wait_for([] { return ui::AfxGetMainWnd() == nullptr; }),
           "the frame stayed after the session's end");
}

// In the client started again for a new login: the pending-order page once it lists orders:
//   "order row <cells 0-9>".
void orders_after_the_new_login() {
    report("order row ",
           pending_order_page([](const auto& shown) { return !shown.empty(); },
                              "the pending-order page listed nothing after the new login")
               .second);
}

// ---- the panels after a delivery and after an order carried out by the price ----

// The toolbar's button of the delivery application (the sixth, shown when the session may
// deliver).
constexpr int delivery_button = 5;

// One lot of gold bought, then delivered through 黄金实物交割申请: the contract ticked, one
// physical product of the picker's first row added, the picker left with 返回, submitted and
// confirmed (the program's driver answers the picker's question and the confirmation with
// OK), the receipt closed.
// The panels are read before the application and once the holdings page, which the closed
// receipt has queried again, no longer lists the contract:
//   "delivery product <cells 0-4>"     the picker's row as handed over;
//   "delivery receipt <totals>"        the receipt's line of the contracts' weight;
//   "delivery gone <contract>".
void delivery_application() {
    open_position("XAUCNY", true);
    const shown_row bought = wait_page<CHoldListDlg>(
                                 hold_columns, [](const auto& shown) { return shown.size() == 1; },
                                 "the holdings page never showed the bought gold")
                                 .second.front();
    report_funds();

    click_toolbar_button(delivery_button);
    const ui::HWND dialog = wait_shown<CBarterApplyDlg>("黄金实物交割申请");
    expect(wait_for([dialog] {
               auto* d = window_of<CBarterApplyDlg>(dialog);
               return d != nullptr && d->contract_list().GetItemCount() == 1;
           }),
           "the contract was not offered for delivery");
    on_ui([dialog] {
        if (auto* d = window_of<CBarterApplyDlg>(dialog)) {
            d->contract_list().SetCheck(0, ui::TRUE);
        }
        return true;
    });
    click(dialog, CBarterApplyDlg::IDC_ADD);
    const ui::HWND picker = wait_shown<CPdpDlg>("the product picker");
    expect(wait_for([picker] {
               auto* p = window_of<CPdpDlg>(picker);
               return p != nullptr && !p->is_loading() && p->product_list().GetItemCount() > 0;
           }),
           "the picker listed no product");
    // The first row ticked and one piece typed into the quantity editor that opens on it.
    const std::string product = on_ui([picker] {
        auto* p = window_of<CPdpDlg>(picker);
        if (p == nullptr) {
            return std::string();
        }
        p->product_list().SetCheck(0, ui::TRUE);
        ui::CWnd* editor = p->GetDlgItem(CPdpDlg::IDC_EDITOR);
        editor->SetFocus();
        QTest::keyClick(editor->GetQWidget(), Qt::Key_End);
        QTest::keyClicks(editor->GetQWidget(), "1");
        std::vector<std::string> cells;
        for (int column = 0; column < 5; ++column) {
            cells.push_back(p->product_list().GetItemText(0, column));
        }
        return joined(cells);
    });
    say("delivery product " + product);
    // 添加 hands the row over and asks whether to go on picking; the driver's OK goes on, which
    // clears the ticks, and 返回 then ends the picker.
    click(picker, CPdpDlg::IDC_ADD);
    expect(wait_for([dialog, picker] {
               auto* d = window_of<CBarterApplyDlg>(dialog);
               auto* p = window_of<CPdpDlg>(picker);
               return d != nullptr && p != nullptr && d->product_grid().GetItemCount() == 1 &&
                      !p->product_list().GetCheck(0);
           }),
           "the picker handed nothing over");
    click(picker, CPdpDlg::IDC_BACK);
    expect(wait_gone(picker), "the picker stayed after 返回");
    click(dialog, ui::IDOK);
    const ui::HWND receipt = wait_shown<CBarterApplyRetDlg>("delivery receipt");
    say("delivery receipt " + item_text(receipt, CBarterApplyRetDlg::IDC_CONTRACT_TOTALS));
    click(receipt, ui::IDOK);
    expect(wait_gone(dialog), "the application dialog stayed after its receipt");
    wait_page<CHoldListDlg>(
        hold_columns, [](const auto& shown) { return shown.empty(); },
        "the delivered contract stayed on the holdings page");
    say("delivery gone " + bought.cells[0]);
    report_funds();
}

// How many records the server now lists: its positions, or its pending orders.
int server_count(bool positions) {
    core_txn_sender& sender = get_core_txn_sender();
    Json::Value reply;
    expect(positions ? sender.query_positions(reply)
                     : sender.query_orders("", "", "", "", 0, 100, reply),
           "the server's records could not be read");
    return static_cast<int>(reply["array"].size());
}

// Waits until the server lists `positions` positions and `orders` pending orders.
void wait_server(int positions, int orders, const std::string& what) {
    for (int round = 0; round < 150; ++round) {
        if (server_count(true) == positions && server_count(false) == orders) {
            return;
        }
        pause(100);
    }
    throw script_failed(what);
}

// Holds EURUSD where the server deals at `buy` when the customer buys, or at `sell` when he
// sells (it deals at the pushed prices moved by the product's spread).
void pin_dealing(double buy_or_zero, double sell_or_zero, int decimals) {
    const double spread = get_cfg_mgr().get_product_spread(pending_product);
    const double unit = std::pow(10.0, -decimals);
    const double ask = buy_or_zero > 0 ? buy_or_zero - spread : sell_or_zero + spread + 2 * unit;
    const double bid = ask - 2 * unit;
    control(string_format("/testctl/pin?code=%s&bid=%.*f&ask=%.*f", pending_product, decimals, bid,
                          decimals, ask));
}

// A combined order carried out by the price: the price falls to its open rate, where the
// server opens the position and places its close order, then rises to its take-profit, where
// the server closes it at a gain; the customer then refreshes the pending-order page, which
// no longer lists it. The panels are read before the price moves and after that refresh:
//   "order carried out <open>|<take-profit>".
void order_carried_out_by_the_price() {
    const priced_quote quote = pinned_quote(pending_product);
    const int decimals = rate_decimals(quote.decimals);
    const combined_rates rates = place_combined_order(quote);
    const ui::HWND page = wait_page<COrderListDlg>(
                              order_columns, [](const auto& shown) { return shown.size() == 1; },
                              "the pending-order page never showed the order")
                              .first;
    report_funds();

    const double open = std::atof(rates.open.c_str());
    const double spread = get_cfg_mgr().get_product_spread(pending_product);
    // At the open rate the position's own closing price must stay clear of its stop-loss.
    expect(open - 2 * spread - 2 * std::pow(10.0, -decimals) > std::atof(rates.stop_loss.c_str()),
           "the stop-loss lies within the spread of the open rate");
    pin_dealing(open, 0, decimals);
    wait_server(1, 1, "the server never opened the order's position");
    pin_dealing(0, std::atof(rates.take_profit.c_str()), decimals);
    wait_server(0, 0, "the server never took the position's profit");
    say("order carried out " + rates.open + "|" + rates.take_profit);

    click_now(page, COrderListDlg::IDC_REFRESH);
    wait_page<COrderListDlg>(
        order_columns, [](const auto& shown) { return shown.empty(); },
        "the carried-out order stayed on the pending-order page");
    report_funds();
}

// ---- a held product without prices ----

// The product whose prices are taken away: the test leaves it out of the feed before the
// client logs in ("unpriced"), or the script has it pushed at 0 or crossed once its figures
// show ("zeroed", "crossed"); the script brings it back.
const char* const unpriced_product = "GBPUSD";
const char* const priced_product = "EURUSD";

// Whether the client holds a price of the product: a quote above 0, which one pushed at 0 while
// the product is zeroed is not.
bool priced(const std::string& code) {
    const std::optional<product_quote> quote = quote_now(code);
    return quote && quote->prices;
}

// Whether a cell or a panel's control shows a number: "1.2650", "-12.00", "5758.75%".
bool is_figure(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && (*end == '\0' || std::string(end) == "%");
}

bool rate_and_profit_are(const shown_row& row, const std::function<bool(const std::string&)>& is) {
    return is(row.cells[CHoldListDlg::rate_column]) && is(row.cells[CHoldListDlg::profit_column]);
}

bool no_figure(const std::string& text) { return text == no_figure_text; }

// What the dollar panel makes of the positions, as its controls show it: the floating profit,
// net value, available funds and ratio, then the lamp's label and the margin, which a panel
// that knows its positions shows whatever their prices. User-interface thread.
std::vector<std::string> dollar_panel_figures() {
    std::vector<std::string> shown;
    for (int id : {CAccountDlg::IDC_FLOATING_PROFIT, CAccountDlg::IDC_NET_VALUE,
                   CAccountDlg::IDC_AVAILABLE, CAccountDlg::IDC_RATIO}) {
        shown.push_back(panel_text("USD", id));
    }
    CAccountDlg* panel = panel_of("USD");
    auto* lamp = panel != nullptr
                     ? dynamic_cast<static_risk*>(panel->GetDlgItem(CAccountDlg::IDC_RISK))
                     : nullptr;
    shown.push_back(lamp != nullptr ? lamp->level_text() : std::string());
    shown.push_back(panel_text("USD", CAccountDlg::IDC_MARGIN));
    return shown;
}

// The row of the unpriced product and the dollar panel, reported once their figures satisfy
// `is`, or as they stand when they never do: "<prefix>row <cells 0-12>", "<prefix>panel USD
// <floating profit>|<net value>|<available>|<ratio>|<lamp's label>|<margin>". The panel sets
// its lamp in the same update as its figures, so the lamp is read with them.
void report_unpriced_row_and_panel(const std::string& prefix,
                                   const std::function<bool(const std::string&)>& is) {
    std::pair<ui::HWND, std::vector<shown_row>> seen;
    page_shows<CHoldListDlg>(
        hold_columns,
        [&](const auto& shown) {
            const shown_row* row = find_row(shown, 2, unpriced_product);
            return row != nullptr && rate_and_profit_are(*row, is);
        },
        seen);
    say(prefix + "row " + joined(row_where(seen.second, 2, unpriced_product).cells));
    std::vector<std::string> panel;
    wait_for([&] {
        panel = dollar_panel_figures();
        return std::all_of(panel.begin(), panel.begin() + 4, is);
    });
    say(prefix + "panel USD " + joined(panel));
}

// Quotes of `quoted` flow, and the holdings page lists both positions, `quoted`'s with its
// figures.
void wait_both_rows_with_figures_of(const char* quoted) {
    expect(wait_for([quoted] { return priced(quoted); }),
           std::string("no quote of ") + quoted + " came");
    wait_page<CHoldListDlg>(
        hold_columns,
        [quoted](const auto& shown) {
            const shown_row* row = find_row(shown, 2, quoted);
            return has_row(shown, 2, unpriced_product) && has_row(shown, 2, priced_product) &&
                   row != nullptr && rate_and_profit_are(*row, is_figure);
        },
        std::string("the holdings page never listed both positions, ") + quoted +
            " with its figures");
}

// The unpriced product fed at its prices again: its row and the panel once its first price
// has brought their figures.
void bring_back_and_report_figures() {
    bring_back_into_feed(unpriced_product);
    expect(wait_for([] { return priced(unpriced_product); }),
           std::string("no price of ") + unpriced_product + " came once it was fed again");
    report_unpriced_row_and_panel("priced ", is_figure);
}

void held_product_without_quotes() {
    wait_both_rows_with_figures_of(priced_product);
    say(std::string("unpriced quote ") + (priced(unpriced_product) ? "1" : "0"));
    report_unpriced_row_and_panel("unpriced ", no_figure);
    bring_back_and_report_figures();
}

// 即时平仓 from the unpriced product's row, which the client must refuse itself with its
// message (which the program's driver answers with OK), sending nothing: the dialog's close
// rate as it opened, then, once its worker has returned, whether it is still shown with 确定
// enabled, each line after `prefix`; the customer then cancels it. A close that reached the
// server ends in a receipt, which fails the script.
void close_refused_from_row(const std::string& prefix) {
    const auto [page, rows] = wait_page<CHoldListDlg>(
        hold_columns, [](const auto& shown) { return has_row(shown, 2, unpriced_product); },
        std::string("the holdings page lost the row of ") + unpriced_product);
    click_cell(page, row_where(rows, 2, unpriced_product).item, CHoldListDlg::rate_column);
    const ui::HWND dialog = wait_shown<CInstantCloseDlg>("即时平仓");
    say(prefix + "close " + item_text(dialog, CInstantCloseDlg::IDC_CLOSE_RATE));
    press_ok(dialog);
    bool dealt = false;
    expect(wait_for([dialog, &dealt] {
               auto* d = window_of<CInstantCloseDlg>(dialog);
               dealt = shown_window<COrderReceiptDlg>() != 0;
               return dealt || d == nullptr || !d->is_working();
           }),
           "the close's worker never returned");
    if (dealt) {
        take_receipt(dialog);
        expect(wait_gone(dialog), "the close dialog stayed after its receipt");
        throw script_failed(std::string("the close of ") + unpriced_product + " was sent");
    }
    say(prefix + "close idle " + (visible(dialog) ? "1" : "0") + " " +
        (item_enabled(dialog, ui::IDOK) ? "1" : "0"));
    click(dialog, ui::IDCANCEL);
    expect(wait_gone(dialog), "the close dialog stayed after 取消");
}

// The price of 0 a feed pushes for a product it has lost is no price, nor is a quote of which
// it lost one side, nor one whose bid stands above its ask: once `take_away` has the feed push
// one, what the product's figures showed goes back to "--" until its prices return, and, when
// `close`, a close of its position is refused meanwhile. The lines begin with `prefix`.
void held_product_pushed_without_a_price(const std::string& prefix,
                                         const std::function<void()>& take_away, bool close) {
    wait_both_rows_with_figures_of(unpriced_product);
    take_away();
    report_unpriced_row_and_panel(prefix, no_figure);
    if (close) {
        close_refused_from_row(prefix);
    }
    bring_back_and_report_figures();
}

}  // namespace

bool has_script(const std::string& script) {
    return script == "pending" || script == "holdings" || script == "delivery" ||
           script == "session_ended" || script == "cancel_session_ended" ||
           script == "relogin_orders" || script == "session_ended_order" ||
           script == "triggered" || script == "unpriced" || script == "zeroed" ||
           script == "ask_zeroed" || script == "crossed";
}

void run(const std::string& script) {
    if (script == "pending") {
        pending_orders();
    } else if (script == "holdings") {
        holdings_and_history();
    } else if (script == "delivery") {
        delivery_application();
    } else if (script == "session_ended") {
        session_ended_under_an_open_close();
    } else if (script == "cancel_session_ended") {
        cancel_under_way_when_the_session_ends();
    } else if (script == "relogin_orders") {
        orders_after_the_new_login();
    } else if (script == "session_ended_order") {
        session_ended_by_a_close_order();
    } else if (script == "triggered") {
        order_carried_out_by_the_price();
    } else if (script == "unpriced") {
        held_product_without_quotes();
    } else if (script == "zeroed") {
        held_product_pushed_without_a_price(
            "zeroed ", [] { zero_in_feed(unpriced_product); }, false);
    } else if (script == "ask_zeroed") {
        held_product_pushed_without_a_price(
            "zeroed ", [] { zero_in_feed(unpriced_product, "ask"); }, true);
    } else if (script == "crossed") {
        held_product_pushed_without_a_price(
            "crossed ", [] { cross_in_feed(unpriced_product); }, true);
    } else {
        throw script_failed("no page script " + script);
    }
}

bool handles(ui::CWnd* window) {
    return dynamic_cast<CCloseAllDlg*>(window) != nullptr ||
           dynamic_cast<CBarterApplyDlg*>(window) != nullptr ||
           dynamic_cast<CPdpDlg*>(window) != nullptr ||
           dynamic_cast<CBarterApplyRetDlg*>(window) != nullptr;
}

}  // namespace page_flows
