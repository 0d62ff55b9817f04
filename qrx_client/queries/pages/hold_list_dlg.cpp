#include "qrx_client/queries/pages/hold_list_dlg.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/kits/html_drawer.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/worker_tie.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_pages.h"
#include "qrx_client/frame/road_may_send.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/close_all_dlg.h"
#include "qrx_client/orders/close_order_dlg.h"
#include "qrx_client/orders/instant_close_dlg.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/queries/common/csv_export.h"
#include "qrx_client/queries/common/csv_export_flow.h"
#include "qrx_client/queries/common/floating_pl.h"
#include "qrx_client/session/product_trade_defaults.h"

namespace {

const char* const HOLD_EXPORT_PREFIX = "持仓记录";
const char* const HOLD_EXPORT_HEADER =
    ",合约号,成交时间,货币对,买卖方向,成交汇率,当前平仓汇率,止损汇率,止盈汇率,浮动盈亏,交易数量,"
    "占用账户交易资金,展期利息,挂单流水号";
const char* const BUSY_TEXT = "正在通讯，请稍等...";
const char* const CLOSE_ALL_TITLE = "全部平仓";

// The account key of each root: 0 人民币账户, 1 美元账户.
const char* const ACCOUNT_KEYS[] = {"CNY", "USD"};

enum cell : std::size_t {
    contract_cell = 0,
    pair_cell = 2,
    side_cell = 3,
    open_rate_cell = 4,
    close_rate_cell = 5,
    profit_cell = 8,
    lots_cell = 9,
    margin_cell = 10,
    interest_cell = 11,
    order_cell = 12,
};

// What each row keeps in list_row::figures.
enum figure : std::size_t {
    open_rate_figure = 0,
    lots_figure = 1,
};

list_page_setup hold_setup() {
    list_page_setup setup;
    setup.tree_id = CHoldListDlg::IDC_TREE;
    setup.columns = {{"合约号", ui::HDF_CENTER, 150, 100},
                     {"成交时间", ui::HDF_CENTER, 151, 100},
                     {"货币对", ui::HDF_CENTER, 80, 80},
                     {"买卖方向", ui::HDF_CENTER, 60, 60},
                     {"成交汇率", ui::HDF_RIGHT, 100, 100},
                     {"当前平仓汇率", ui::HDF_RIGHT, 100, 100},
                     {"止损汇率", ui::HDF_RIGHT, 100, 100},
                     {"止盈汇率", ui::HDF_RIGHT, 100, 100},
                     {"浮动盈亏", ui::HDF_RIGHT, 100, 100},
                     {"交易数量", ui::HDF_RIGHT, 100, 100},
                     {"占用交易账户资金", ui::HDF_RIGHT, 110, 100},
                     {"展期利息", ui::HDF_RIGHT, 100, 100},
                     {"挂单流水号", ui::HDF_CENTER, 100, 100}};
    setup.account_roots = true;
    setup.sortable = {{0, sort_kind::text},    {1, sort_kind::text}, {2, sort_kind::text},
                      {3, sort_kind::text},    {4, sort_kind::text}, {8, sort_kind::decimal},
                      {9, sort_kind::whole}};
    setup.failure_code = "1601";
    setup.refresh_funds_after_refill = true;
    return setup;
}

void register_hold_list_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = CHoldListDlg;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template({D::IDD,
                                      "",
                                      ui::WS_CHILD,
                                      0,
                                      0,
                                      0,
                                      309,
                                      90,
                                      "宋体",
                                      9,
                                      {
                                          {"Static", D::IDC_TREE, "", 0, 0, 309, 72, ui::WS_VISIBLE},
                                          {"Button", D::IDC_EXPORT, "导出", 4, 75, 48, 13, button},
                                          {"Button", D::IDC_REFRESH, "刷新", 58, 75, 48, 13, button},
                                      }});
    });
}


// A pair as the rows and the quotes are matched: trimmed, ASCII letters in upper case.
std::string pair_key(const std::string& text) {
    std::string key = trimmed(text);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    });
    return key;
}

// Whether a quote of `quoted` is one `pair`'s profit converts at.
template <class Quoted>
bool converts_at(const std::string& pair, const Quoted& quoted) {
    const std::optional<conversion_products> conversion = conversion_products_of(pair);
    return conversion && (quoted.count(pair_key(conversion->to_dollar)) != 0 ||
                          quoted.count(pair_key(conversion->from_dollar)) != 0);
}

std::string two_decimals(double value) {
    std::string text;
    return format_price(text, value, 2);
}

// The number of the position's stop-loss or take-profit order, which the close order dialog
// sends back; empty when the record names none.
bool read_order_number(const Json::Value& record, std::string& order) {
    if (!json_member_text(record, "GDLSH", order)) {
        return false;
    }
    // A number of blanks, tabs or line ends names no order; only a number there is a key.
    if (reads_as_none(order)) {
        order.clear();
        return true;
    }
    return is_key_text(order);
}

// Hands a row's figures to the panel of its account; a profit the row shows as no figure
// reaches the panel as no number.
void feed_panel(CAccountView& view, const char* account, const list_row& row) {
    view.update_position(account, row.cells[contract_cell], figure_value(row.cells[profit_cell]),
                         std::strtod(row.cells[interest_cell].c_str(), nullptr),
                         std::strtod(row.cells[margin_cell].c_str(), nullptr));
}

}  // namespace

bool close_all_item_greater(const close_all_item& a, const close_all_item& b) {
    return a.profit > b.profit;
}

IMPLEMENT_DYNAMIC(CHoldListDlg, ui::CDialog)

BEGIN_MESSAGE_MAP(CHoldListDlg, list_page)
ON_WM_SIZE()
ON_NOTIFY(ui::NM_CLICK, IDC_TREE, &CHoldListDlg::OnNMClickList)
ON_BN_CLICKED(IDC_EXPORT, &CHoldListDlg::OnExport)
ON_BN_CLICKED(IDC_REFRESH, &CHoldListDlg::OnRefresh)
END_MESSAGE_MAP()

CHoldListDlg::CHoldListDlg()
    : list_page(IDD, hold_setup()),
      m_prices([this](const std::vector<price_tick>& ticks) { apply_prices(ticks); }) {
    register_hold_list_dlg_template();
}

CHoldListDlg::~CHoldListDlg() {
    m_closing = true;
    {
        // No dialog opens from here on; a close-all result list still open is closed for its
        // worker, which would otherwise wait for the customer.
        std::lock_guard lock(m_dialog_lock);
        m_openInstantClose = nullptr;
        m_openCloseOrder = nullptr;
    }
    m_prices.stop();
    // The load worker calls this page's members: it ends before they go.
    end_page();
    const auto idle = [this] {
        {
            std::lock_guard lock(m_dialog_lock);
            if (m_openCloseAll != nullptr && ui::IsWindow(m_openCloseAll->GetSafeHwnd())) {
                m_openCloseAll->EndDialog(ui::IDCANCEL);
            }
        }
        return !is_closing_all() && !is_exporting();
    };
    if (ui::is_ui_thread()) {
        ui::wait_serving(idle, 120000);
    }
    m_exports.wait_all(120000);
    {
        std::lock_guard lock(m_thread_lock);
        m_closeAllWorker.wait(120000);
    }
    // A close-all may have started a load after the first end: this one ends it.
    end_page();
}

bool CHoldListDlg::create_page(ui::CWnd& parent) { return Create(IDD, &parent) != 0; }

double CHoldListDlg::calc_floating_pl(const std::string& code, double open_rate, int lots,
                                      const std::string& side) {
    return ::calc_floating_pl(live_price_source(), code, open_rate, lots, side);
}

void CHoldListDlg::DoDataExchange(ui::CDataExchange* pDX) { list_page::DoDataExchange(pDX); }

void CHoldListDlg::refresh() { start_load(0); }

void CHoldListDlg::OnRefresh() { refresh(); }

bool CHoldListDlg::has_pair(const char* code) { return summary_names(&row_summary::pairs, code); }

bool CHoldListDlg::converts_with(const char* code) {
    return summary_names(&row_summary::conversions, code);
}

bool CHoldListDlg::summary_names(std::set<std::string> row_summary::*codes,
                                 const char* code) const {
    if (code == nullptr) {
        return false;
    }
    const std::string key = pair_key(code);
    std::lock_guard lock(m_summary_lock);
    return (m_summary.*codes).count(key) != 0;
}

int CHoldListDlg::count_usd_rows() {
    std::lock_guard lock(m_summary_lock);
    return m_summary.usd_rows;
}

int CHoldListDlg::count_cny_rows() {
    std::lock_guard lock(m_summary_lock);
    return m_summary.cny_rows;
}

bool CHoldListDlg::is_closing_all() const {
    std::lock_guard lock(m_thread_lock);
    return is_thread_alive(&m_closeAllWorker);
}

bool CHoldListDlg::is_exporting() const { return m_exports.any_alive(); }

// ---- the refill ----

bool CHoldListDlg::ready_to_load(std::string&) {
    // Without its window the page asks nothing; quotes leave the rows alone until the load
    // ends.
    if (tree().GetSafeHwnd() == 0) {
        return false;
    }
    m_refreshing = true;
    return true;
}

void CHoldListDlg::load_ended() { m_refreshing = false; }

bool CHoldListDlg::query(int, Json::Value& reply) {
    return get_core_txn_sender().query_positions(reply);
}

bool CHoldListDlg::make_row(const Json::Value& record, list_row& row, int& root) {
    // The contract and the side go to the trade dialogs; the open rate, the lots, the margin and
    // the interest make the figures of the panels. The time is only shown, and the stop-loss and
    // take-profit rates, the order number and the interest (none yet on a new position, which
    // the panels read as 0) are blank or "null" for a position without them.
    std::string contract, pair, side, open_rate, lots, margin, interest, time, stop_loss,
        take_profit, order;
    if (!read_key_member(record, "HYH", contract) || !read_pair(record, pair) ||
        !read_side_member(record, "MMFX", side) ||
        !read_figure_member(record, "HYJG", figure_kind::positive_rate, open_rate) ||
        !read_figure_member(record, "JYSS", figure_kind::count, lots) ||
        !read_figure_member(record, "ZYBZJ", figure_kind::amount, margin) ||
        !json_member_text(record, "CJSJ", time) ||
        !read_optional_figure_member(record, "ZQLX", figure_kind::signed_amount, interest) ||
        !read_optional_figure_member(record, "PPZSJG", figure_kind::rate, stop_loss) ||
        !read_optional_figure_member(record, "PPYLJG", figure_kind::rate, take_profit) ||
        !read_order_number(record, order)) {
        return false;
    }
    // The close rate and the profit come from one reading of the records, so that a quote
    // arriving meanwhile cannot pair a rate of no figure with a profit. A product without a
    // price (no record, no quote yet, or one not above 0) shows no close rate until a tick
    // writes one; without a record the rates show the decimals a new record takes.
    const pl_price_snapshot prices(live_price_source());
    const std::optional<product_quote> quote = prices.quote(pair);
    const int decimals = rate_decimals(quote ? quote->decimals : product_quote{}.decimals);
    const std::string format = rate_format(decimals);
    std::string close_rate = no_figure_text;
    if (quote && quote->prices) {
        close_rate =
            fixed_point_text(side == LABEL_BUY ? quote->prices->sell : quote->prices->buy, decimals);
    }
    // A profit that waits for a price is listed as no figure; one that is no number at the
    // prices there are is a spoiled record.
    const double open_value = std::strtod(open_rate.c_str(), nullptr);
    const int lots_value = std::atoi(lots.c_str());
    const std::optional<double> profit = floating_pl(prices, pair, open_value, lots_value, side);
    if (profit && !std::isfinite(*profit)) {
        return false;
    }
    row.cells = {contract,
                 time,
                 pair,
                 side,
                 format_rate_text(format, open_rate),
                 close_rate,
                 format_rate_text(format, stop_loss),
                 format_rate_text(format, take_profit),
                 profit ? two_decimals(*profit) : no_figure_text,
                 lots,
                 margin,
                 interest,
                 order};
    row.buttons = {rate_column, stop_loss_column, take_profit_column};
    // The price rounds value the position at the open rate the server gave, never at the
    // cell's rounding of it.
    row.figures = {open_value, static_cast<double>(lots_value)};
    root = is_cny_pair(pair) ? 0 : 1;
    return true;
}

bool CHoldListDlg::rows_readable(const root_rows& rows) {
    // A contract number names one position: the panels keep the figures of each number once,
    // and a close sends the number. Two rows under one number would count as one position on
    // the panels, and no close could tell which of them it ends.
    std::set<std::string> contracts;
    for (const std::vector<list_row>& root : rows) {
        for (const list_row& row : root) {
            if (!contracts.insert(row.cells[contract_cell]).second) {
                return false;
            }
        }
    }
    return true;
}

void CHoldListDlg::rows_replaced(const root_rows& rows) {
    row_summary summary;
    for (std::size_t root = 0; root < rows.size(); ++root) {
        for (const list_row& row : rows[root]) {
            summary.pairs.insert(pair_key(row.cells[pair_cell]));
            if (const auto conversion = conversion_products_of(row.cells[pair_cell])) {
                summary.conversions.insert(pair_key(conversion->to_dollar));
                summary.conversions.insert(pair_key(conversion->from_dollar));
            }
        }
    }
    summary.cny_rows = static_cast<int>(rows[0].size());
    summary.usd_rows = static_cast<int>(rows[1].size());
    {
        std::lock_guard lock(m_summary_lock);
        m_summary = std::move(summary);
    }
    // The panels take the positions as the rows show them.
    if (CAccountView* view = g_account_view) {
        view->clear_positions();
        for (std::size_t root = 0; root < rows.size(); ++root) {
            for (const list_row& row : rows[root]) {
                feed_panel(*view, ACCOUNT_KEYS[root], row);
            }
        }
        view->recalc("");
    }
}

std::string CHoldListDlg::refused_text(const Json::Value& reply, const std::string& info) {
    // A session end goes to the frame, and this page shows the server's text as well.
    const std::string shown = list_page::refused_text(reply, info);
    return shown.empty() ? ui::html_escape(info) : shown;
}

void CHoldListDlg::reply_unreadable() {
    // The server answered with positions the page could not read: the rows it keeps are no
    // longer the account's, and the panels show no figure that depends on them.
    if (CAccountView* view = g_account_view) {
        view->forget_positions();
    }
}

void CHoldListDlg::show_failure(const std::string& text) {
    // The panels are recomputed from the figures they hold before the message waits.
    if (CAccountView* view = g_account_view) {
        view->recalc("");
    }
    list_page::show_failure(text);
}

// ---- quotes ----

void CHoldListDlg::update_price(const char* code, double sell, double buy, int decimals) {
    if (code == nullptr || m_closing) {
        return;
    }
    m_prices.push({code, sell, buy, decimals});
}

void CHoldListDlg::apply_prices(const std::vector<price_tick>& ticks) {
    {
        // An open dialog takes every quote, also while a refill runs.
        std::lock_guard lock(m_dialog_lock);
        for (const price_tick& t : ticks) {
            if (m_openInstantClose != nullptr) {
                m_openInstantClose->update_price(t.code, t.sell, t.buy, t.decimals);
            }
            if (m_openCloseOrder != nullptr) {
                m_openCloseOrder->update_price(t.code, t.sell, t.buy, t.decimals);
            }
        }
    }
    if (m_closing || m_refreshing) {
        return;
    }
    // Each product's close rates as its rows show them: a long position closes at the sell
    // price, a short one at the buy price; a quote not above 0 shows no rate.
    struct quoted_rates {
        std::string sell = no_figure_text;
        std::string buy = no_figure_text;
    };
    std::map<std::string, quoted_rates> quoted;
    for (const price_tick& t : ticks) {
        const int decimals = rate_decimals(t.decimals);
        quoted[pair_key(t.code)] =
            quote_is_price(t.sell, t.buy)
                ? quoted_rates{fixed_point_text(t.sell, decimals), fixed_point_text(t.buy, decimals)}
                : quoted_rates{};
    }
    row_changes changes;
    edit_rows([&](root_rows& rows, std::uint64_t generation) {
        if (m_closing || m_refreshing) {
            return;
        }
        changes.generation = generation;
        CAccountView* view = g_account_view;
        std::array<bool, 2> touched{false, false};
        const pl_price_snapshot prices(live_price_source());
        // A refill or a sort makes a new generation of rows, whose profits no round has
        // written yet.
        for (std::size_t root = 0; root < rows.size(); ++root) {
            if (m_profits_generation != generation || m_profits[root].size() != rows[root].size()) {
                m_profits[root].assign(rows[root].size(), std::nullopt);
            }
        }
        m_profits_generation = generation;
        for (const int root : {1, 0}) {
            std::vector<list_row>& shown = rows[static_cast<std::size_t>(root)];
            for (std::size_t index = 0; index < shown.size(); ++index) {
                list_row& row = shown[index];
                std::optional<double>& last_profit =
                    m_profits[static_cast<std::size_t>(root)][index];
                bool changed = false;
                const auto tick = quoted.find(pair_key(row.cells[pair_cell]));
                if (tick != quoted.end()) {
                    const std::string& rate = row.cells[side_cell] == LABEL_SELL
                                                  ? tick->second.buy
                                                  : tick->second.sell;
                    if (rate != row.cells[close_rate_cell]) {
                        changed = true;
                        row.cells[close_rate_cell] = rate;
                    }
                }
                // Every row: a quote may be the one its profit converts at. A profit equal to
                // the one the row's cell was last written or checked with shows the same text.
                const double profit_value = ::calc_floating_pl(
                    prices, row.cells[pair_cell], row.figures.at(open_rate_figure),
                    static_cast<int>(row.figures.at(lots_figure)), row.cells[side_cell]);
                if (!last_profit || *last_profit != profit_value) {
                    std::string profit = two_decimals(profit_value);
                    if (profit != row.cells[profit_cell]) {
                        changed = true;
                        row.cells[profit_cell] = std::move(profit);
                    }
                    last_profit = profit_value;
                }
                if ((tick != quoted.end() || converts_at(row.cells[pair_cell], quoted)) &&
                    view != nullptr) {
                    feed_panel(*view, ACCOUNT_KEYS[root], row);
                    touched[static_cast<std::size_t>(root)] = true;
                }
                if (changed) {
                    changes.rows.push_back({root, index, list_row_text(row)});
                }
            }
        }
        // One recalculation per account and round: the panel never shows half a round.
        for (std::size_t root = 0; root < touched.size(); ++root) {
            if (touched[root]) {
                view->recalc(ACCOUNT_KEYS[root]);
            }
        }
    });
    if (!changes.rows.empty()) {
        show_changes(changes);
    }
}

// ---- row clicks ----

void CHoldListDlg::OnNMClickList(ui::NMHDR*, ui::LRESULT* pResult) {
    *pResult = 0;
    CColumnTreeCtrl& list = tree();
    column_tree_hit_info hit;
    const ui::HTREEITEM item = row_under_cursor(hit);
    if (item == nullptr || !list.TrackButtonCell(ui::CPoint(hit.x, hit.y), item, hit.column)) {
        return;
    }
    std::string readiness;
    if (is_busy()) {
        show_message({this, BUSY_TEXT, ui::MB_ICONINFORMATION});
    } else if (!get_order_frame().check_trade_ready(readiness)) {
        if (!readiness.empty()) {
            show_message({this, readiness, ui::MB_ICONINFORMATION});
        }
    } else if (hit.column == rate_column) {
        open_instant_close(item);
    } else if (hit.column == stop_loss_column || hit.column == take_profit_column) {
        open_close_order(item, hit.column);
    }
    // The cell is released on every way out, while the page still stands.
    if (ui::IsWindow(GetSafeHwnd()) && list.GetSafeHwnd() != 0) {
        list.SetCellPressed(item, hit.column, ui::FALSE);
    }
}

void CHoldListDlg::open_instant_close(ui::HTREEITEM item) {
    CColumnTreeCtrl& list = tree();
    CInstantCloseDlg dlg;
    dlg.contract_id = list.GetItemText(item, contract_cell);
    dlg.product_code = list.GetItemText(item, pair_cell);
    dlg.tolerance_points = trade_defaults_of(dlg.product_code, *get_cfg_mgr().values()).points;
    dlg.lots = list.GetItemText(item, lots_cell);
    dlg.position_side = list.GetItemText(item, side_cell);
    dlg.close_side = dlg.position_side == LABEL_BUY ? LABEL_SELL : LABEL_BUY;
    dlg.open_rate = list.GetItemText(item, open_rate_cell);
    dlg.preset_close_rate(list.GetItemText(item, close_rate_cell));
    {
        std::lock_guard lock(m_dialog_lock);
        m_openInstantClose = &dlg;
    }
    dlg.DoModal();
    // The price worker reaches the dialog only under this lock: once it is cleared, no quote
    // touches the dialog that goes.
    std::lock_guard lock(m_dialog_lock);
    m_openInstantClose = nullptr;
}

void CHoldListDlg::open_close_order(ui::HTREEITEM item, int column) {
    CColumnTreeCtrl& list = tree();
    std::vector<std::string> cells;
    for (int i = 0; i < column_count; ++i) {
        cells.push_back(list.GetItemText(item, i));
    }
    CCloseOrderDlg dlg;
    dlg.contract_no = cells[contract_cell];
    dlg.pair = cells[pair_cell];
    dlg.side = cells[side_cell];
    dlg.open_rate = cells[open_rate_cell];
    dlg.close_rate = cells[close_rate_cell];
    dlg.lots = cells[lots_cell];
    dlg.stop_loss = cells[stop_loss_column];
    dlg.take_profit = cells[take_profit_column];
    // Only cells that read exactly "0" mean no order; the rates show the product's decimals.
    const bool no_order = cells[take_profit_column] == "0" && cells[stop_loss_column] == "0";
    dlg.order_no = no_order ? std::string() : cells[order_cell];
    dlg.focus_take_profit = column != stop_loss_column ? 1 : 0;
    dlg.sl_enabled = column == stop_loss_column ||
                     std::strtod(cells[stop_loss_column].c_str(), nullptr) > 0;
    dlg.tp_enabled = column == take_profit_column ||
                     std::strtod(cells[take_profit_column].c_str(), nullptr) > 0;
    {
        std::lock_guard lock(m_dialog_lock);
        m_openCloseOrder = &dlg;
    }
    const ui::INT_PTR result = dlg.DoModal();
    {
        std::lock_guard lock(m_dialog_lock);
        m_openCloseOrder = nullptr;
    }
    if (result == ui::IDOK) {
        refresh();
    }
}

// ---- close all ----

void CHoldListDlg::start_close_all_usd() { start_close_all(1); }

void CHoldListDlg::start_close_all_cny() { start_close_all(0); }

void CHoldListDlg::start_close_all(int root) {
    ui::CWnd* owner = GetParent();
    std::lock_guard lock(m_thread_lock);
    if (m_closing || is_thread_alive(&m_closeAllWorker)) {
        return;
    }
    m_closeAllWorker.close();
    // An ending session waits until the closes sent have been told in their list.
    m_closeAllWorker = start_page_thread(
        *this, [this, root, owner] { close_all_run(root, owner); }, ui::worker_kind::road);
}

void CHoldListDlg::close_all_run(int root, ui::CWnd* owner) {
    order_frame& frame = get_order_frame();
    core_txn_sender& sender = get_core_txn_sender();
    wait_bracket waiting(owner);
    // A profit shown as no figure (the product has no price) sorts as 0.
    std::vector<close_all_item> items = with_rows([root](const root_rows& rows) {
        std::vector<close_all_item> collected;
        for (const list_row& row : rows[static_cast<std::size_t>(root)]) {
            collected.push_back({row.cells[contract_cell],
                                 row.cells[side_cell] == LABEL_SELL ? "O" : "B",
                                 std::strtod(row.cells[profit_cell].c_str(), nullptr),
                                 row.cells[pair_cell]});
        }
        return collected;
    });
    std::sort(items.begin(), items.end(), close_all_item_greater);
    std::vector<std::pair<std::string, std::string>> results;
    bool outcome_unknown = false;
    bool refused = false;
    for (const close_all_item& item : items) {
        if (!road_may_send(CLOSE_ALL_TITLE)) {
            // The session ends or the client closes: what is not sent yet stays unsent, and
            // the closes sent are told.
            refused = true;
            break;
        }
        Json::Value reply;
        if (!sender.close_all_contract(item.direct, item.contract, reply)) {
            const txn_error error = sender.get_last_txn_error();
            outcome_unknown = outcome_unknown || error.outcome_unknown;
            const std::string status = "平仓" + error.text + "，请稍后查询";
            frame.add_log(0, std::string(CLOSE_ALL_TITLE) + "（" + status + "，" + item.contract +
                                 "）");
            results.emplace_back(item.contract, status);
            continue;
        }
        std::string info;
        if (check_reply(reply, info)) {
            const std::string side = item.direct == "B" ? LABEL_SELL : LABEL_BUY;
            frame.add_log(1, std::string(CLOSE_ALL_TITLE) + "（" + item.pair + "，" + side + "，" +
                                 reply_text(reply, "YHDC") + "，" + reply_text(reply, "HYH") +
                                 "）");
            results.emplace_back(item.contract, "平仓成功");
            continue;
        }
        frame.add_log(0, std::string(CLOSE_ALL_TITLE) + "（" + info + "，" + item.contract + "）");
        results.emplace_back(item.contract, info);
        const std::string kind = reply_text(reply, "jsontype");
        if (kind == "9999" || kind == "9998") {
            // The session is over: nothing more is sent and no list is shown.
            frame.end_session(info);
            return;
        }
    }
    waiting.end();
    if (refused && results.empty()) {
        return;  // nothing was sent: the frame tells the session's end or asks its question
    }
    CCloseAllDlg outcome(owner);
    outcome.results = std::move(results);
    {
        std::lock_guard lock(m_dialog_lock);
        if (m_closing) {
            return;
        }
        m_openCloseAll = &outcome;
    }
    if (outcome_unknown && ui::bound_window_stands()) {
        // A contract whose reply was lost may be closed already: its row is not left on the
        // page, to be closed again, while the list shows; the page asks the server now.
        refresh();
    }
    outcome.DoModal();
    {
        std::lock_guard lock(m_dialog_lock);
        m_openCloseAll = nullptr;
    }
    frame.select_tab(BOTTOM_TAB_HOLDINGS);
}

// ---- export and layout ----

void CHoldListDlg::OnExport() {
    if (count_usd_rows() == 0 && count_cny_rows() == 0) {
        show_message({GetParent(), error_text("1602"), ui::MB_ICONINFORMATION});
        return;
    }
    ui::CWnd* owner = GetParent();
    m_exports.start([this, owner] {
        // The rows are copied under the row lock once the file is chosen, then written.
        run_csv_export(owner, HOLD_EXPORT_PREFIX, [this] { return export_bytes(rows()); },
                       {"1603", "1604", "1605"});
    });
}

std::string CHoldListDlg::export_bytes(const root_rows& rows) {
    std::vector<csv_section> sections;
    const char* const titles[] = {ROOT_CNY, ROOT_USD};
    for (std::size_t root = 0; root < rows.size(); ++root) {
        csv_section section{titles[root], {}};
        for (const list_row& row : rows[root]) {
            section.rows.push_back(row.cells);
        }
        sections.push_back(std::move(section));
    }
    return sectioned_csv(HOLD_EXPORT_HEADER, sections);
}

void CHoldListDlg::OnSize(ui::UINT, int cx, int cy) {
    if (tree().GetSafeHwnd() != 0) {
        tree().MoveWindow(0, 0, cx, std::max(0, cy - 30));
    }
    for (const auto& [id, x] : {std::pair{IDC_EXPORT, 6}, std::pair{IDC_REFRESH, 89}}) {
        if (ui::CWnd* button = GetDlgItem(id); button != nullptr && button->GetSafeHwnd() != 0) {
            button->MoveWindow(x, cy - 25, 73, 20);
        }
    }
}
