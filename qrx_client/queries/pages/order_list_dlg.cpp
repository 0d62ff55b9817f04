#include "qrx_client/queries/pages/order_list_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/worker_tie.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/close_order_update_dlg.h"
#include "qrx_client/orders/combo_order_update_dlg.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/transport_failure.h"
#include "qrx_client/orders/update_open_order_dlg.h"
#include "qrx_client/queries/common/csv_export.h"
#include "qrx_client/queries/common/csv_export_flow.h"
#include "qrx_client/session/frame_trade_state.h"

namespace {

const char* const OPEN_ORDER = "开仓挂单";
const char* const CLOSE_ORDER = "平仓挂单";
const char* const COMBO_ORDER = "组合挂单";
const char* const CANCEL_TEXT = "撤销";
const char* const CANCEL_TITLE = "挂单撤销";
const char* const EXPORT_PREFIX = "开仓挂单记录";
const char* const EXPORT_HEADER =
    ",挂单流水号,挂单时间,挂单方式,货币对,买卖方向,交易数量,开仓汇率,平仓止损汇率,平仓止盈汇率";
// Cells 0 to 8 are the order's; cell 9 holds 撤销 and is not exported.
constexpr std::size_t order_cells = 9;

// The rate an order opens at: it waits either as a stop ("KPZSHL") or as a limit ("KPYLHL"),
// and the other one is zero or left blank. `kind` of the limit: an opening or combined order is
// listed and modified with its rate, which is above 0 then.
bool read_open_rate(const Json::Value& record, figure_kind kind, std::string& rate) {
    std::string stop;
    if (!read_optional_figure_member(record, "KPZSHL", figure_kind::rate, stop)) {
        return false;
    }
    if (!stop.empty() && std::strtod(stop.c_str(), nullptr) != 0) {
        rate = stop;
        return true;
    }
    return read_figure_member(record, "KPYLHL", kind, rate);
}

list_page_setup order_setup() {
    list_page_setup setup;
    setup.tree_id = COrderListDlg::IDC_TREE;
    setup.columns = {
        {"挂单流水号", ui::HDF_CENTER, 150, 100},   {"挂单时间", ui::HDF_CENTER, 151, 100},
        {"挂单方式", ui::HDF_CENTER, 100, 100},     {"货币对", ui::HDF_CENTER, 80, 80},
        {"买卖方向", ui::HDF_CENTER, 60, 60},       {"交易数量", ui::HDF_RIGHT, 100, 100},
        {"开仓汇率", ui::HDF_CENTER, 100, 100},     {"平仓止损汇率", ui::HDF_CENTER, 100, 100},
        {"平仓止盈汇率", ui::HDF_CENTER, 100, 100}, {"操作", ui::HDF_CENTER, 100, 100}};
    setup.account_roots = true;
    setup.sortable = {{0, sort_kind::text}, {1, sort_kind::text},  {3, sort_kind::text},
                      {4, sort_kind::text}, {5, sort_kind::whole}, {6, sort_kind::decimal}};
    setup.failure_code = "1701";
    setup.refresh_funds_after_refill = true;
    return setup;
}

void register_order_list_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = COrderListDlg;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {D::IDD,
             "",
             ui::WS_CHILD,
             0,
             0,
             0,
             294,
             93,
             "宋体",
             9,
             {
                 {"Static", D::IDC_TREE, "", 0, 0, 294, 75, ui::WS_VISIBLE},
                 {"Button", D::IDC_EXPORT, "导出", 4, 78, 48, 13, button},
                 {"Button", D::IDC_REFRESH, "刷新", 56, 78, 48, 13, button},
                 {"Button", D::IDC_FIRST, "首页", 108, 78, 48, 13, button},
                 {"Button", D::IDC_PREVIOUS, "上一页", 160, 78, 48, 13, button},
                 {"Button", D::IDC_NEXT, "下一页", 212, 78, 48, 13, button},
                 {"Button", D::IDC_LAST, "末页", 264, 78, 28, 13, button},
             }});
    });
}


}  // namespace

BEGIN_MESSAGE_MAP(COrderListDlg, list_page)
ON_NOTIFY(ui::NM_CLICK, IDC_TREE, &COrderListDlg::OnNMClickList)
ON_BN_CLICKED(IDC_EXPORT, &COrderListDlg::OnBnClickedExport)
ON_BN_CLICKED(IDC_REFRESH, &COrderListDlg::OnBnClickedRefresh)
ON_WM_SIZE()
END_MESSAGE_MAP()

COrderListDlg::COrderListDlg() : list_page(IDD, order_setup()) { register_order_list_dlg_template(); }

COrderListDlg::~COrderListDlg() {
    {
        std::lock_guard lock(m_dialog_lock);
        m_close_dialog = nullptr;
    }
    // The load and sort workers call this page's members, the exports read its rows and a
    // cancel reloads it: all end before the members go. A cancel may start a load after the
    // first wait, which the second one ends.
    end_page();
    m_exports.wait_all(120000);
    m_cancels.wait_all(120000);
    end_page();
}

bool COrderListDlg::create_page(ui::CWnd& parent) { return Create(IDD, &parent) != 0; }

void COrderListDlg::DoDataExchange(ui::CDataExchange* pDX) { list_page::DoDataExchange(pDX); }

ui::BOOL COrderListDlg::OnInitDialog() {
    list_page::OnInitDialog();
    // Every load asks for the first orders only: the page controls never show.
    for (const int id : {IDC_FIRST, IDC_PREVIOUS, IDC_NEXT, IDC_LAST}) {
        GetDlgItem(id)->EnableWindow(ui::FALSE);
        GetDlgItem(id)->ShowWindow(ui::SW_HIDE);
    }
    return ui::TRUE;
}

void COrderListDlg::refresh() { start_load(0); }

void COrderListDlg::OnBnClickedRefresh() { refresh(); }

void COrderListDlg::update_price(const char* code, double sell, double buy, int decimals) {
    // The user-interface thread clears the pointer under this lock once the dialog has ended;
    // the dialog takes prices from any thread without waiting for that one.
    std::lock_guard lock(m_dialog_lock);
    if (m_close_dialog != nullptr) {
        m_close_dialog->update_price(code, sell, buy, decimals);
    }
}

bool COrderListDlg::is_exporting() const { return m_exports.any_alive(); }

bool COrderListDlg::is_cancelling() const { return m_cancels.any_alive(); }

bool COrderListDlg::ready_to_load(std::string&) {
    // Without the tree's window there is nowhere to show the orders: the load ends quietly.
    return tree().GetSafeHwnd() != 0;
}

bool COrderListDlg::query(int, Json::Value& reply) {
    return get_core_txn_sender().query_orders("", "", "", "", 0, page_size, reply);
}

list_row COrderListDlg::order_row(const std::string& number, const std::string& time,
                                  const std::string& kind, const std::string& pair,
                                  const std::string& direction, const std::string& lots,
                                  const std::string& open_rate, const std::string& stop_loss,
                                  const std::string& take_profit, const std::string& format) {
    list_row row;
    row.cells = {number,
                 time,
                 kind,
                 pair,
                 direction,
                 lots,
                 format_rate_text(format, open_rate),
                 format_rate_text(format, stop_loss),
                 format_rate_text(format, take_profit),
                 CANCEL_TEXT};
    // Only the rates an order of the kind has can be changed, and only they are shown.
    if (kind == OPEN_ORDER) {
        row.cells[stop_loss_column].clear();
        row.cells[take_profit_column].clear();
        row.buttons = {open_rate_column};
    } else if (kind == CLOSE_ORDER) {
        row.cells[open_rate_column].clear();
        row.buttons = {stop_loss_column, take_profit_column};
    } else if (kind == COMBO_ORDER) {
        row.buttons = {open_rate_column, stop_loss_column, take_profit_column};
    }
    row.buttons.push_back(cancel_column);
    return row;
}

bool COrderListDlg::make_row(const Json::Value& record, list_row& row, int& root) {
    // The number, the pair and the side go to the modify dialogs and the cancel, and so do the
    // lots and the rates of the order's kind. The time and the kind are only shown; a rate of
    // a kind that has none is emptied, so the record may leave it blank.
    std::string number, pair, direction, lots, time, kind;
    if (!read_key_member(record, "GPLSH", number) || !read_pair(record, pair) ||
        !read_side_member(record, "MMFX", direction) ||
        !read_figure_member(record, "JYSL", figure_kind::count, lots) ||
        !json_member_text(record, "GPSJ", time) || !json_member_text(record, "GPFS", kind)) {
        return false;
    }
    // A close or combined order may leave the stop-loss or the take-profit it was not given
    // blank. An order of another kind is only shown, and so are its rates.
    std::string open_rate, stop_loss, take_profit;
    const bool has_open_rate = kind != CLOSE_ORDER;
    const bool has_close_rates = kind != OPEN_ORDER;
    const figure_kind open_kind =
        kind == OPEN_ORDER || kind == COMBO_ORDER ? figure_kind::positive_rate : figure_kind::rate;
    if ((has_open_rate && !read_open_rate(record, open_kind, open_rate)) ||
        (has_close_rates &&
         (!read_optional_figure_member(record, "ZSHL", figure_kind::rate, stop_loss) ||
          !read_optional_figure_member(record, "YLHL", figure_kind::rate, take_profit)))) {
        return false;
    }
    const std::optional<product_quote> quote = get_order_frame().quote_of(pair);
    row = order_row(number, time, kind, pair, direction, lots, open_rate, stop_loss, take_profit,
                    quote ? rate_format(rate_decimals(quote->decimals)) : std::string());
    root = is_cny_pair(pair) ? 0 : 1;
    return true;
}

void COrderListDlg::OnNMClickList(ui::NMHDR*, ui::LRESULT* pResult) {
    *pResult = 0;
    CColumnTreeCtrl& list = tree();
    column_tree_hit_info hit;
    const ui::HTREEITEM item = row_under_cursor(hit);
    // While a cancel runs, and until the reload after it has begun, the rows may show an
    // order that is already gone: nothing is sent or opened from them.
    if (is_busy() || is_loading() || is_cancelling() || item == nullptr) {
        return;
    }
    if (!list.TrackButtonCell(ui::CPoint(hit.x, hit.y), item, hit.column)) {
        return;
    }
    const int column = hit.column;
    if (column >= open_rate_column && column <= cancel_column) {
        std::string readiness;
        if (!get_order_frame().check_trade_ready(readiness)) {
            if (!readiness.empty()) {
                show_message({this, readiness, ui::MB_ICONINFORMATION});
            }
        } else {
            std::vector<std::string> cells;
            for (std::size_t i = 0; i < order_cells; ++i) {
                cells.push_back(list.GetItemText(item, static_cast<int>(i)));
            }
            if (column == cancel_column) {
                ask_cancel(cells[0]);
            } else {
                open_modify_dialog(cells, column);
            }
        }
    }
    // The row may have been replaced meanwhile: the tree ignores a cell it no longer has.
    if (list.GetSafeHwnd() != 0) {
        list.SetCellPressed(item, column, ui::FALSE);
    }
}

void COrderListDlg::open_modify_dialog(const std::vector<std::string>& cells, int column) {
    const std::string& kind = cells[2];
    ui::INT_PTR result = ui::IDCANCEL;
    if (kind == OPEN_ORDER && column == open_rate_column) {
        CUpdateOpenOrderDlg dlg(nullptr);
        dlg.open_rate = cells[open_rate_column];
        dlg.direction = cells[4];
        dlg.lots = cells[5];
        dlg.order_no = cells[0];
        dlg.pair = cells[3];
        result = dlg.DoModal();
    } else if (kind == COMBO_ORDER) {
        CComboOrderUpdateDlg dlg(nullptr);
        // The field of the clicked cell takes the first focus.
        dlg.focus_field = column == open_rate_column ? 0 : column == stop_loss_column ? 2 : 1;
        dlg.open_rate = cells[open_rate_column];
        dlg.direction = cells[4];
        dlg.lots = cells[5];
        dlg.order_no = cells[0];
        dlg.pair = cells[3];
        dlg.stop_loss = cells[stop_loss_column];
        dlg.take_profit = cells[take_profit_column];
        result = dlg.DoModal();
    } else if (kind == CLOSE_ORDER && column != open_rate_column) {
        result = run_close_order_dialog(cells, column);
    }
    if (result == ui::IDOK) {
        refresh();
    }
}

ui::INT_PTR COrderListDlg::run_close_order_dialog(const std::vector<std::string>& cells,
                                                  int column) {
    CCloseOrederUpdateDlg dlg(nullptr);
    dlg.stop_loss = cells[stop_loss_column];
    dlg.take_profit = cells[take_profit_column];
    dlg.order_no = cells[0];
    dlg.pair = cells[3];
    dlg.direction = cells[4];
    dlg.lots = cells[5];
    // A condition the order has is ticked, and so is the one whose cell was clicked.
    dlg.sl_enabled =
        std::strtod(cells[stop_loss_column].c_str(), nullptr) > 0 || column == stop_loss_column;
    dlg.tp_enabled =
        std::strtod(cells[take_profit_column].c_str(), nullptr) > 0 || column == take_profit_column;
    {
        std::lock_guard lock(m_dialog_lock);
        m_close_dialog = &dlg;
    }
    const ui::INT_PTR result = dlg.DoModal();
    {
        std::lock_guard lock(m_dialog_lock);
        m_close_dialog = nullptr;
    }
    return result;
}

void COrderListDlg::ask_cancel(const std::string& order_no) {
    const std::string question = "挂单号：" + order_no + "确定要撤销？";
    if (show_message({this, question, ui::MB_OKCANCEL | ui::MB_ICONQUESTION}) != ui::IDOK) {
        return;
    }
    // The cancel may change the bank's state: an ending session waits until its outcome is told.
    m_cancels.start([this, order_no] { cancel_order(order_no); }, ui::worker_kind::road);
}

void COrderListDlg::cancel_order(const std::string& order_no) {
    core_txn_sender& sender = get_core_txn_sender();
    order_frame& frame = get_order_frame();
    Json::Value reply;
    wait_bracket waiting(this);
    if (!road_may_send(CANCEL_TITLE)) {
        return;  // the frame tells the session's end or asks its exit question
    }
    const bool sent = sender.cancel_order(order_no, reply);
    waiting.end();
    if (!sent) {
        const txn_error error = sender.get_last_txn_error();
        frame.add_log(0, transport_failure_log(CANCEL_TITLE, error.text, "，请稍后查询！"));
        show_message(
            {this, transport_failure_message("1302", error.text, ""), ui::MB_ICONINFORMATION});
        if (error.outcome_unknown && ui::bound_window_stands()) {
            // The order may be cancelled already: its row, with its 撤销, is not offered again
            // as it stood; the page shows the server's orders before anything more is sent.
            refresh();
        }
        return;
    }
    std::string info;
    if (!check_reply(reply, info)) {
        frame.add_log(0, std::string(CANCEL_TITLE) + "（" + info + "）");
        const std::string message = refusal_message(reply, info);
        if (!message.empty()) {
            show_message({this, message, ui::MB_ICONINFORMATION});
        }
        return;
    }
    frame.add_log(1, std::string(CANCEL_TITLE) + "（" + reply_text(reply, "GDLSH") + "）");
    {
        COrderCancleRetDlg receipt(g_main_frame.load());
        receipt.set_reply(&reply);
        receipt.DoModal();
    }
    if (ui::bound_window_stands()) {
        refresh();
    }
}

void COrderListDlg::OnBnClickedExport() {
    ui::CWnd* owner = GetParent();
    const bool empty = with_rows([](const root_rows& rows) {
        return std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.empty(); });
    });
    if (empty) {
        show_message({owner, error_text("1702"), ui::MB_ICONINFORMATION});
        return;
    }
    m_exports.start([this, owner] {
        // The file's bytes are made from the rows under the row lock, so a refill or a sort
        // never shows the export half a page.
        run_csv_export(
            owner, EXPORT_PREFIX,
            [this] { return with_rows([](const root_rows& rows) { return export_bytes(rows); }); },
            {"1703", "1704", "1705"});
    });
}

std::string COrderListDlg::export_bytes(const root_rows& rows) {
    std::vector<csv_section> sections{{ROOT_CNY, {}}, {ROOT_USD, {}}};
    for (std::size_t root = 0; root < rows.size(); ++root) {
        for (const list_row& row : rows[root]) {
            const std::size_t end = std::min(order_cells, row.cells.size());
            sections[root].rows.emplace_back(row.cells.begin(),
                                             row.cells.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return sectioned_csv(EXPORT_HEADER, sections);
}

void COrderListDlg::OnSize(ui::UINT, int cx, int cy) {
    if (tree().GetSafeHwnd() != 0) {
        tree().MoveWindow(0, 0, cx, std::max(0, cy - 30));
    }
    for (const auto& [id, left] : {std::pair{IDC_EXPORT, 6}, std::pair{IDC_REFRESH, 6 + 83}}) {
        if (ui::CWnd* button = GetDlgItem(id); button != nullptr && button->GetSafeHwnd() != 0) {
            button->MoveWindow(left, cy - 25, 73, 20);
        }
    }
}
