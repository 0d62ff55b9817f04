/*
 * Shows one account's physical deliveries page by page inside a list_page and starts the worker
 * threads that act on them. The query button fixes a date range that each page load reads under
 * m_shown_lock; make_row turns each record into a row ending in a detail button. A detail click or
 * the apply command each start one worker that sends three requests and, if all pass, runs a modal
 * dialog whose address is published for the page to reach. m_thread_lock guards the workers,
 * m_closing and m_openDetail, while m_apply_lock guards m_openApply; whenever both are taken,
 * m_thread_lock comes first. The destructor sets m_closing, ends any open dialog and waits for the
 * workers and exports.
 */
#include "qrx_client/queries/delivery/barter_list_dlg.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "platform/gdi/dc.h"
#include "platform/kits/html_drawer.h"
#include "platform/ui/controls/ctl_color.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/queries/common/csv_export.h"
#include "qrx_client/queries/common/csv_export_flow.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/barter_detail_dlg.h"

namespace {

const char* const BARTER_EXPORT_PREFIX = "黄金实物交割查询";
// The header's eleven fields follow the row's cells in order: the delivery number, then the ten
// SHOWN_KEYS, ending before the cell that holds DETAIL_TEXT.
const char* const BARTER_EXPORT_HEADER =
    "交割编号,交易时间,提货人姓名,合约数量,合约重量（克）,实物金重量（克）,实物金费用（元）,"
    "加工费（元）,总金额（元）,提货网点,提货地址";
// This text fills the last column, 备注, which make_row marks as the row's button cell.
const char* const DETAIL_TEXT = "查看明细";
// The reply keys of cells 1 to 10, after the delivery number.
const char* const SHOWN_KEYS[] = {"CJSJ", "THRXM", "HYSL",   "HYZL",   "JGHJZL",
                                  "JCJJ", "JGF",   "JGHJJE", "THJGMC", "THDZ"};
// The detail requests ask for this many contracts and products.
constexpr int detail_amount = 50;
// The application asks for this many deliverable contracts and outlets, of this product.
constexpr int apply_amount = 50;
const char* const DELIVERABLE_PRODUCT = "XAUCNY";

// The same colour serves as the static controls' text background and as the m_background brush, so
// the labels blend with the page.
const ui::COLORREF barter_grey = ui::RGB(242, 242, 242);

// Twelve columns: the delivery number, the ten shown keys and the detail button column; make_row
// must push exactly this many cells per row, in this order.
list_page_setup barter_setup() {
    list_page_setup setup;
    setup.tree_id = CBarterListDlg::IDC_TREE;
    setup.columns = {{"交割编号", ui::HDF_CENTER, 135, 100},
                     {"交易时间", ui::HDF_CENTER, 150, 100},
                     {"提货人姓名", ui::HDF_CENTER, 101, 100},
                     {"合约数量", ui::HDF_RIGHT, 110, 100},
                     {"合约重量（克）", ui::HDF_RIGHT, 110, 100},
                     {"实物金重量（克）", ui::HDF_RIGHT, 110, 100},
                     {"实物金费用（元）", ui::HDF_RIGHT, 110, 100},
                     {"加工费（元）", ui::HDF_RIGHT, 110, 100},
                     {"总金额（元）", ui::HDF_RIGHT, 110, 100},
                     {"提货网点", ui::HDF_CENTER, 110, 100},
                     {"提货地址", ui::HDF_CENTER, 110, 100},
                     {"备注", ui::HDF_CENTER, 101, 100}};
    setup.account_roots = false;
    setup.failure_code = "2601";
    setup.busy_while_loading = false;
    setup.repaint_pages_after_load = true;
    setup.page_size = CBarterListDlg::page_size;
    return setup;
}

// The IDC_TREE static only marks where the tree goes; its id is passed to list_page through
// setup.tree_id, and OnSize later moves the tree to fill the page.
void register_barter_list_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = CBarterListDlg;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        const ui::DWORD picker = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {D::IDD,
             "实物交割查询",
             ui::WS_CHILD,
             0,
             0,
             0,
             403,
             89,
             "宋体",
             9,
             {
                 {"Static", D::IDC_BEGIN_LABEL, "起始日期", 4, 6, 34, 10, label},
                 {"SysDateTimePick32", D::IDC_BEGIN_DATE, "", 40, 4, 70, 13, picker},
                 {"Static", D::IDC_END_LABEL, "结束日期", 118, 6, 34, 10, label},
                 {"SysDateTimePick32", D::IDC_END_DATE, "", 154, 4, 70, 13, picker},
                 {"Button", D::IDC_QUERY, "查询", 232, 3, 40, 14, button},
                 {"Static", D::IDC_TREE, "", 0, 20, 403, 50, ui::WS_VISIBLE},
                 {"Button", D::IDC_EXPORT, "导出", 4, 74, 40, 12, button},
                 {"Button", D::IDC_FIRST, "首页", 48, 74, 40, 12, button},
                 {"Button", D::IDC_PREVIOUS, "上一页", 92, 74, 40, 12, button},
                 {"Button", D::IDC_NEXT, "下一页", 136, 74, 40, 12, button},
                 {"Button", D::IDC_LAST, "末页", 180, 74, 40, 12, button},
                 {"Static", D::IDC_PAGE_BEFORE, "第", 226, 76, 8, 10, label},
                 {"ComboBox", D::IDC_PAGE_BOX, "", 234, 74, 28, 60,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST},
                 {"Static", D::IDC_PAGE_AFTER, "页", 264, 76, 8, 10, label},
                 {"Static", D::IDC_PAGE_COUNT, "共0页", 276, 76, 50, 10, label},
             }});
    });
}


// Formats the local date as eight digits of year, month and day; if strftime fails it returns 0,
// and the text is then empty.
std::string date_text(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%d", &local));
}

}  // namespace

BEGIN_MESSAGE_MAP(CBarterListDlg, list_page)
ON_BN_CLICKED(IDC_QUERY, &CBarterListDlg::OnBnClickedQuery)
ON_BN_CLICKED(IDC_FIRST, &CBarterListDlg::OnFirstPage)
ON_BN_CLICKED(IDC_PREVIOUS, &CBarterListDlg::OnPrevPage)
ON_BN_CLICKED(IDC_NEXT, &CBarterListDlg::OnNextPage)
ON_BN_CLICKED(IDC_LAST, &CBarterListDlg::OnLastPage)
ON_BN_CLICKED(IDC_EXPORT, &CBarterListDlg::OnBnClickedExport)
ON_CBN_SELCHANGE(IDC_PAGE_BOX, &CBarterListDlg::OnSelChangePage)
ON_NOTIFY(ui::DTN_CLOSEUP, IDC_BEGIN_DATE, &CBarterListDlg::OnCloseUpBeginDate)
ON_NOTIFY(ui::DTN_CLOSEUP, IDC_END_DATE, &CBarterListDlg::OnCloseUpEndDate)
ON_NOTIFY(ui::NM_CLICK, IDC_TREE, &CBarterListDlg::OnClickList)
ON_COMMAND(ID_DELIVERY_APPLY, &CBarterListDlg::OnDeliveryApply)
ON_WM_SIZE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBarterListDlg::CBarterListDlg()
    : list_page(IDD, barter_setup()),
      m_begin(std::time(nullptr)),
      m_end(m_begin),
      m_background(barter_grey) {
    register_barter_list_dlg_template();
}

CBarterListDlg::~CBarterListDlg() {
    {
        // m_closing is set under the same lock that run_apply and show_detail check before
        // publishing their dialog, so no worker opens a dialog after this point; they return
        // instead.
        std::lock_guard lock(m_thread_lock);
        m_closing = true;
    }
    // The load worker calls this page's members (its rows, its paging): it ends before they
    // go, and with it the window, so that the other workers' calls find no window; then they
    // end. A detail the customer still looks at is closed for them, or its worker would never
    // return.
    end_page();
    // Checked over and over: each pass ends any detail or application dialog still open, then
    // reports true only once both workers and every export have stopped. The lock order here,
    // thread before apply, matches the one in run_apply.
    const auto idle = [this] {
        std::lock_guard lock(m_thread_lock);
        if (m_openDetail != nullptr && ui::IsWindow(m_openDetail->GetSafeHwnd())) {
            m_openDetail->EndDialog(ui::IDCANCEL);
        }
        {
            std::lock_guard apply_lock(m_apply_lock);
            if (m_openApply != nullptr && ui::IsWindow(m_openApply->GetSafeHwnd())) {
                m_openApply->EndDialog(ui::IDCANCEL);
            }
        }
        return !is_thread_alive(&m_detail_worker) && !is_thread_alive(&m_apply_worker) &&
               !m_exports.any_alive();
    };
    // Only on the UI thread does wait_serving run idle; off it, open dialogs are not ended here
    // and the bounded waits below run directly.
    if (ui::is_ui_thread()) {
        ui::wait_serving(idle, 120000);
    }
    // Each of these waits is capped at 120000, so the destructor returns even if a worker is still
    // running.
    m_exports.wait_all(120000);
    std::lock_guard lock(m_thread_lock);
    m_detail_worker.wait(120000);
    m_apply_worker.wait(120000);
}

bool CBarterListDlg::create_page(ui::CWnd& parent) { return Create(IDD, &parent) != 0; }

// Forwards a price only while an application dialog is open; m_apply_lock stops forget from
// clearing the pointer halfway through the call.
void CBarterListDlg::update_price(const char* code, double sell, double buy, int decimals) {
    std::lock_guard lock(m_apply_lock);
    if (m_openApply != nullptr) {
        m_openApply->update_price(code, sell, buy, decimals);
    }
}

void CBarterListDlg::update_apply_totals() {
    std::lock_guard lock(m_apply_lock);
    if (m_openApply != nullptr) {
        m_openApply->update_contract_totals();
    }
}

// The check before the gate keeps a repeated command quiet while an application runs; the same
// check repeats under m_thread_lock because a worker can start or end between the two.
void CBarterListDlg::OnDeliveryApply() {
    if (is_applying()) {
        return;
    }
    if (!gate_or_tell()) {
        return;
    }
    std::lock_guard lock(m_thread_lock);
    if (is_thread_alive(&m_apply_worker)) {
        return;
    }
    // The finished worker's handle is closed before a new one replaces it.
    m_apply_worker.close();
    m_apply_worker = start_page_thread(*this, [this] { run_apply(); });
}

bool CBarterListDlg::is_applying() const {
    std::lock_guard lock(m_thread_lock);
    return is_thread_alive(&m_apply_worker);
}

bool CBarterListDlg::has_open_application() const {
    std::lock_guard lock(m_apply_lock);
    return m_openApply != nullptr;
}

// The three requests run in order and the loop stops at the first send failure or refusal, keeping
// the message for it. passed becomes true only after the third reply passes; a stop at i = 1, for
// example, leaves it false with the message from that step.
void CBarterListDlg::run_apply() {
    core_txn_sender& sender = get_core_txn_sender();
    Json::Value replies[3];
    std::string message;
    bool passed = false;
    bool none = false;
    wait_bracket waiting(this);
    // The application dialog starts from the funds as they are now.
    CMainFrame::refresh_account_funds();
    const std::function<bool(Json::Value&)> requests[] = {
        [&](Json::Value& r) {
            return sender.query_deliverable_contracts(DELIVERABLE_PRODUCT, "O", 0, apply_amount,
                                                      r);
        },
        [&](Json::Value& r) { return sender.query_base_info(r); },
        [&](Json::Value& r) { return sender.query_pickup_outlets(0, apply_amount, r); },
    };
    for (int i = 0; i < 3; ++i) {
        std::string info;
        if (!requests[i](replies[i])) {
            message = error_text("2622") + ui::html_escape(sender.get_last_txn_error().text) + "。";
            break;
        }
        if (!check_reply(replies[i], info)) {
            message = refusal_message(replies[i], info);
            break;
        }
        // An array that is present but empty means there is nothing to deliver; a reply with no
        // array at all falls through to the read below.
        if (i == 0 && replies[0].isMember("array") && replies[0]["array"].empty()) {
            none = true;
            break;
        }
        // Contracts that cannot be read are never offered for delivery.
        std::vector<deliverable_contract> contracts;
        // The vector is read only to check that the contracts can be read and that some remain;
        // the dialog gets the raw reply.
        if (i == 0 && !read_deliverable_contracts(replies[0], contracts)) {
            message = error_text("2622") + REPLY_UNREADABLE_TEXT + "。";
            break;
        }
        // A list whose every contract is left out of the offer leaves nothing to apply for.
        if (i == 0 && replies[0].isMember("array") && contracts.empty()) {
            none = true;
            break;
        }
        passed = i == 2;
    }
    // The wait display ends before any message or dialog is shown.
    waiting.end();
    if (none) {
        show_message({this, error_text("2608"), ui::MB_ICONINFORMATION});
        return;
    }
    // A failed run with an empty message shows nothing.
    if (!passed) {
        if (!message.empty()) {
            show_message({this, message, ui::MB_ICONINFORMATION});
        }
        return;
    }
    // The dialog lives on this worker's stack; its address is published under both locks, and only
    // if the page is not closing.
    CBarterApplyDlg dlg(this);
    dlg.contracts_reply = std::move(replies[0]);
    dlg.base_info_reply = std::move(replies[1]);
    dlg.outlets_reply = std::move(replies[2]);
    {
        std::lock_guard lock(m_thread_lock);
        if (m_closing) {
            return;
        }
        std::lock_guard apply_lock(m_apply_lock);
        m_openApply = &dlg;
    }
    // The pointer goes before the dialog does, whatever ends the run.
    struct forget {
        CBarterListDlg& page;
        ~forget() {
            std::lock_guard lock(page.m_apply_lock);
            page.m_openApply = nullptr;
        }
    } forget_dialog{*this};
    // DoModal blocks this worker until the dialog closes, and the destructor's wait depends on
    // that; forget then clears the pointer on every path out, exceptions included.
    dlg.DoModal();
}

void CBarterListDlg::DoDataExchange(ui::CDataExchange* pDX) {
    list_page::DoDataExchange(pDX);
    ui::DDX_DateTimeCtrl(pDX, IDC_BEGIN_DATE, m_begin);
    ui::DDX_DateTimeCtrl(pDX, IDC_END_DATE, m_end);
    ui::DDX_Control(pDX, IDC_PAGE_BOX, m_pageBox);
}

// The paging controls stay disabled until a query shows pages, and both pickers start at the
// current time.
ui::BOOL CBarterListDlg::OnInitDialog() {
    list_page::OnInitDialog();
    m_pageBox.EnableWindow(ui::FALSE);
    for (const int id : {IDC_FIRST, IDC_PREVIOUS, IDC_NEXT, IDC_LAST}) {
        GetDlgItem(id)->EnableWindow(ui::FALSE);
    }
    m_begin = std::time(nullptr);
    m_end = m_begin;
    UpdateData(ui::FALSE);
    return ui::TRUE;
}

bool CBarterListDlg::is_showing_detail() const {
    std::lock_guard lock(m_thread_lock);
    return is_thread_alive(&m_detail_worker);
}

bool CBarterListDlg::is_exporting() const { return m_exports.any_alive(); }

// begin > end is compared as time_t values. The range is then frozen into m_shownBegin and
// m_shownEnd, which every page load reads, so paging keeps the range that was queried even after
// the pickers change.
void CBarterListDlg::OnBnClickedQuery() {
    if (is_loading()) {
        return;
    }
    if (!gate_or_tell()) {
        return;
    }
    UpdateData(ui::TRUE);
    if (m_begin > m_end) {
        show_message({this, error_text("2602"), ui::MB_ICONINFORMATION});
        return;
    }
    {
        std::lock_guard lock(m_shown_lock);
        m_shownBegin = date_text(m_begin);
        m_shownEnd = date_text(m_end);
    }
    load_page(0);
}

void CBarterListDlg::OnFirstPage() { load_page(0); }
// At the ends, these buttons are disabled by update_paging, which keeps page numbers inside 0 to
// last_page().
void CBarterListDlg::OnPrevPage() { load_page(current_page() - 1); }
void CBarterListDlg::OnNextPage() { load_page(current_page() + 1); }
void CBarterListDlg::OnLastPage() { load_page(last_page()); }

// GetCurSel gives -1 when nothing is selected; the box's indexes are page numbers, since
// show_paging selects current_page() by index.
void CBarterListDlg::OnSelChangePage() {
    const int chosen = m_pageBox.GetCurSel();
    if (chosen >= 0 && chosen != current_page()) {
        load_page(chosen);
    }
}

// Closing either picker rechecks paging, so dates that differ from the queried range disable
// paging until the next query.
void CBarterListDlg::OnCloseUpBeginDate(ui::NMHDR*, ui::LRESULT* pResult) {
    update_paging();
    *pResult = 0;
}

void CBarterListDlg::OnCloseUpEndDate(ui::NMHDR*, ui::LRESULT* pResult) {
    update_paging();
    *pResult = 0;
}

bool CBarterListDlg::ready_to_load(std::string& refusal) { return pass_query_gate(refusal); }

// Shows the gate's refusal only when it carries text; a silent refusal just returns false.
bool CBarterListDlg::gate_or_tell() {
    std::string readiness;
    if (pass_query_gate(readiness)) {
        return true;
    }
    if (!readiness.empty()) {
        show_message({this, readiness, ui::MB_ICONINFORMATION});
    }
    return false;
}

// The range is copied under m_shown_lock because this runs on the load worker while the UI thread
// may set it. The offset is page * page_size, so page 2 with a page size of 20 starts at 40.
bool CBarterListDlg::query(int page, Json::Value& reply) {
    std::string begin;
    std::string end;
    {
        std::lock_guard lock(m_shown_lock);
        begin = m_shownBegin;
        end = m_shownEnd;
    }
    return get_core_txn_sender().query_delivery_records(begin, end, page * page_size, page_size,
                                                        reply);
}

// Any missing key makes the method return false, so the record gives no row. A row that is built
// has twelve cells, the last one the detail button, and always sits under root 0.
bool CBarterListDlg::make_row(const Json::Value& record, list_row& row, int& root) {
    // The page computes nothing: past the delivery number, which the detail asks for, every
    // cell is shown as received.
    std::string number;
    if (!read_key_member(record, "JGBH", number)) {
        return false;
    }
    row.cells.push_back(number);
    for (const char* key : SHOWN_KEYS) {
        std::string cell;
        if (!json_member_text(record, key, cell)) {
            return false;
        }
        row.cells.push_back(std::move(cell));
    }
    row.cells.emplace_back(DETAIL_TEXT);
    row.buttons = {detail_column};
    root = 0;
    return true;
}

// SetCurSel runs only when the box has items, so an empty page count leaves no selection.
void CBarterListDlg::show_paging(const paging_view& view) {
    SetDlgItemText(IDC_PAGE_COUNT, view.count_text);
    m_pageBox.ResetContent();
    for (const std::string& item : view.box_items) {
        m_pageBox.AddString(item);
    }
    if (!view.box_items.empty()) {
        m_pageBox.SetCurSel(current_page());
    }
    update_paging();
}

// Reads the pickers directly, because m_begin and m_end change only when UpdateData(TRUE) runs; a
// picker that is missing or not valid leaves its text empty.
std::pair<std::string, std::string> CBarterListDlg::picker_texts() {
    std::pair<std::string, std::string> texts;
    for (const auto& [id, text] :
         {std::pair{IDC_BEGIN_DATE, &texts.first}, std::pair{IDC_END_DATE, &texts.second}}) {
        auto* picker = dynamic_cast<ui::CDateTimeCtrl*>(GetDlgItem(id));
        std::time_t time = 0;
        if (picker != nullptr && picker->GetTime(time) == ui::GDT_VALID) {
            *text = date_text(time);
        }
    }
    return texts;
}

// Every paging control is disabled first. They come back on only if a query has been made and both
// pickers still show its dates; for example, on page 0 of three (last page 2), First and Previous
// stay off while Next and Last come on.
void CBarterListDlg::update_paging() {
    // A load that ends as the page goes finds its window, and so its buttons, gone.
    const auto enable = [this](int id, bool on) {
        if (ui::CWnd* button = GetDlgItem(id)) {
            button->EnableWindow(on ? ui::TRUE : ui::FALSE);
        }
    };
    const auto [begin, end] = picker_texts();
    for (const int id : {IDC_FIRST, IDC_PREVIOUS, IDC_NEXT, IDC_LAST}) {
        enable(id, false);
    }
    m_pageBox.EnableWindow(ui::FALSE);
    {
        std::lock_guard lock(m_shown_lock);
        if (m_shownBegin.empty() || begin != m_shownBegin || end != m_shownEnd) {
            return;
        }
    }
    const int page = current_page();
    const bool after_first = page > 0;
    const bool before_last = page < last_page();
    enable(IDC_FIRST, after_first);
    enable(IDC_PREVIOUS, after_first);
    enable(IDC_NEXT, before_last);
    enable(IDC_LAST, before_last);
    m_pageBox.EnableWindow(m_pageBox.GetCount() > 0 ? ui::TRUE : ui::FALSE);
}

// The cell is found from the current cursor position, not from the notification. Only a tracked
// press on the detail column can start a worker, and only one detail worker runs at a time; clicks
// made while it runs are ignored.
void CBarterListDlg::OnClickList(ui::NMHDR*, ui::LRESULT* pResult) {
    *pResult = 0;
    ui::POINT cursor{};
    if (!ui::GetCursorPos(&cursor)) {
        return;
    }
    CColumnTreeCtrl& list = tree();
    list.ScreenToClient(&cursor);
    column_tree_hit_info hit;
    hit.x = cursor.x;
    hit.y = cursor.y;
    const ui::HTREEITEM item = list.HitTestCell(&hit, ui::TRUE);
    if (item == nullptr) {
        return;
    }
    if (list.TrackButtonCell(ui::CPoint(hit.x, hit.y), item, hit.column) &&
        hit.column == detail_column) {
        if (!gate_or_tell()) {
            list.SetCellPressed(item, hit.column, ui::FALSE);
            return;
        }
        // The number and time are copied by value into the worker, so a refill of the list cannot
        // change what it asks for.
        const std::string number = list.GetItemText(item, 0);
        const std::string time = list.GetItemText(item, 1);
        std::lock_guard lock(m_thread_lock);
        if (!is_thread_alive(&m_detail_worker)) {
            m_detail_worker.close();
            m_detail_worker =
                start_page_thread(*this, [this, number, time] { show_detail(number, time); });
        }
    }
    // Resets the pressed look only if the list window still exists.
    if (list.GetSafeHwnd() != 0) {
        list.SetCellPressed(item, hit.column, ui::FALSE);
    }
}

// Unlike run_apply, this loop starts with passed true and stops as soon as it turns false. Each
// list request asks for at most detail_amount entries.
void CBarterListDlg::show_detail(const std::string& number, const std::string& time) {
    core_txn_sender& sender = get_core_txn_sender();
    using request = std::function<bool(Json::Value&)>;
    const request requests[] = {
        [&](Json::Value& r) {
            return sender.query_delivery_contracts(number, 0, detail_amount, r);
        },
        [&](Json::Value& r) { return sender.query_delivery_products(number, 0, detail_amount, r); },
        [&](Json::Value& r) { return sender.query_delivery_detail(number, r); },
    };
    Json::Value replies[3];
    std::string message;
    bool passed = true;
    wait_bracket waiting(this);
    for (int i = 0; i < 3 && passed; ++i) {
        std::string info;
        if (!requests[i](replies[i])) {
            message = error_text("2604") + ui::html_escape(sender.get_last_txn_error().text) + "。";
            passed = false;
        } else if (!check_reply(replies[i], info)) {
            message = refusal_message(replies[i], info);
            passed = false;
        }
    }
    waiting.end();
    if (!passed) {
        if (!message.empty()) {
            show_message({this, message, ui::MB_ICONINFORMATION});
        }
        return;
    }
    CBarterDetailDlg dlg(this);
    dlg.m_deliveryNo = number;
    dlg.m_tradeTime = time;
    dlg.m_contractsReply = std::move(replies[0]);
    dlg.m_productsReply = std::move(replies[1]);
    dlg.m_detailReply = std::move(replies[2]);
    {
        std::lock_guard lock(m_thread_lock);
        if (m_closing) {
            return;
        }
        // m_openDetail is guarded by m_thread_lock alone, the lock the destructor's idle check
        // takes before it ends this dialog.
        m_openDetail = &dlg;
    }
    dlg.DoModal();
    // Cleared under the lock once DoModal returns, so the destructor never ends a dialog that has
    // already been destroyed.
    std::lock_guard lock(m_thread_lock);
    m_openDetail = nullptr;
}

// Runs through m_exports, whose workers the destructor waits for.
void CBarterListDlg::OnBnClickedExport() { m_exports.start([this] { export_csv(); }); }

void CBarterListDlg::export_csv() {
    // A snapshot: a refill beside the export replaces the rows, never changes these.
    const root_rows snapshot = rows();
    ui::CWnd* owner = GetParent();
    // make_row puts every row under root 0, so an empty first root means no rows at all, and the
    // method stops with a message.
    if (snapshot[0].empty()) {
        show_message({owner, error_text("2614"), ui::MB_ICONINFORMATION});
        return;
    }
    run_csv_export(
        owner, BARTER_EXPORT_PREFIX,
        [&snapshot] {
            std::vector<csv_row> lines;
            for (const list_row& row : snapshot[0]) {
                // Each line drops the cells from detail_column on, so the button text never
                // reaches the file; rows shorter than that keep all their cells.
                lines.emplace_back(
                    row.cells.begin(),
                    row.cells.begin() + std::min<std::ptrdiff_t>(detail_column, row.cells.size()));
            }
            return flat_csv(BARTER_EXPORT_HEADER, lines);
        },
        {"2613", "2615", "2616"});
}

// Returns early until the tree exists. The tree fills the width below the 32-pixel query row and
// leaves 62 pixels in all, the bottom ones for the paging row placed 25 above the bottom.
void CBarterListDlg::OnSize(ui::UINT, int, int) {
    if (tree().GetSafeHwnd() == 0) {
        return;
    }
    ui::CRect client;
    GetClientRect(&client);
    tree().MoveWindow(client.left, client.top + 32, client.Width(), client.Height() - 62);
    place_paging_row(client.bottom - 25, IDC_PAGE_BOX);
}

// Only static controls get the grey background and brush; every other control keeps the base
// class's brush.
ui::CBrush* CBarterListDlg::OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor) {
    ui::CBrush* brush = ui::CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == ui::CTLCOLOR_STATIC) {
        pDC->SetBkColor(barter_grey);
        return &m_background;
    }
    return brush;
}
