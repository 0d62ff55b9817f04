/*
 * Runs a modal picker for gold delivery products. It loads one page of the server's catalogue at a
 * time on a worker thread and fills the list with each product's name, spec, base price and
 * processing fee. The user ticks rows and types quantities; each edit recomputes that row's cost
 * columns and the totals line. Every page request (init, the four paging buttons, the page combo)
 * goes through load_page, which asks before discarding ticked rows and drops requests while a load
 * runs. query_page moves m_currentPage, fetch_products requests and validates the reply, and
 * fill_products rebuilds the paging controls and rows. 增加 turns the ticked rows into product maps
 * keyed by MAP_KEYS and hands them to the parent application.
 */
#include "qrx_client/queries/delivery/pdp_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/kits/balloon_msg.h"
#include "platform/kits/html_drawer.h"
#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/queries/common/list_page.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/delivery_lists.h"

namespace {

// Body text of the balloon shown at a row's quantity cell, both as the hint on ticking and as the
// warning when 增加 meets a ticked row without a quantity.
const char* const PDP_QUANTITY_WANTED = "请输入实物金产品数量！";

// The product map's keys of cells 1 to 10.
const char* const MAP_KEYS[] = {"CPMC", "CPGG", "JCJJ", "JGF", "SHUL",
                                "SWJFY", "ZJGF", "ZJE",  "JJZL", "CPBH"};
// Column indexes of the list built in OnInitDialog. Column 10 is the zero-width 编号 column, so the
// product code travels with the row without being seen. Column n maps to MAP_KEYS[n-1] when a row
// is handed over.
constexpr int code_column = 10;
constexpr int weight_column = 9;
constexpr int amount_column = 8;

// std::call_once makes the template register only once per process, although every constructor
// calls this.
void register_pdp_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = CPdpDlg;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {D::IDD,
             "实物金产品列表",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             668,
             304,
             "宋体",
             9,
             {
                 {"SysListView32", D::IDC_LIST, "", 7, 7, 654, 228,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::LVS_REPORT |
                      ui::LVS_SHOWSELALWAYS},
                 {"Static", -1, "已选产品合计：", 7, 241, 58, 10, label},
                 {"Static", D::IDC_TOTALS, "", 66, 241, 400, 10, label},
                 {"Button", D::IDC_FIRST, "首页", 7, 256, 40, 14, button},
                 {"Button", D::IDC_PREVIOUS, "上一页", 50, 256, 40, 14, button},
                 {"Button", D::IDC_NEXT, "下一页", 93, 256, 40, 14, button},
                 {"Button", D::IDC_LAST, "末页", 136, 256, 40, 14, button},
                 {"Static", -1, "第", 184, 258, 8, 10, label},
                 {"ComboBox", D::IDC_PAGE_BOX, "", 193, 256, 30, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST},
                 {"Static", -1, "页", 225, 258, 8, 10, label},
                 {"Static", D::IDC_PAGE_COUNT, "共0页", 237, 258, 50, 10, label},
                 {"Button", D::IDC_ADD, "增加", 250, 280, 60, 16,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", D::IDC_BACK, "返回", 360, 280, 60, 16, button},
                 // After the list, so that it lies above the list's cells.
                 {"Edit", D::IDC_EDITOR, "", 0, 0, 30, 12,
                  ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_RIGHT | ui::ES_AUTOHSCROLL},
             }});
    });
}


// The page worker may find the dialog gone.
void enable(ui::CWnd& dlg, int id, bool on) {
    // GetDlgItem yields null for a missing control; the call then does nothing instead of
    // dereferencing it.
    if (ui::CWnd* item = dlg.GetDlgItem(id)) {
        item->EnableWindow(on ? ui::TRUE : ui::FALSE);
    }
}

// Takes the state-image index from bits 12 to 15 of a list-view item state. With
// LVS_EX_CHECKBOXES, 1 means unchecked and 2 means checked; for example, state 0x2000 gives 2.
int state_image(ui::UINT state) { return static_cast<int>((state & ui::LVIS_STATEIMAGEMASK) >> 12); }

}  // namespace

BEGIN_MESSAGE_MAP(CPdpDlg, ui::CDialog)
ON_BN_CLICKED(IDC_ADD, &CPdpDlg::OnBnClickedAdd)
ON_BN_CLICKED(IDC_FIRST, &CPdpDlg::OnFirstPage)
ON_BN_CLICKED(IDC_PREVIOUS, &CPdpDlg::OnPrevPage)
ON_BN_CLICKED(IDC_NEXT, &CPdpDlg::OnNextPage)
ON_BN_CLICKED(IDC_LAST, &CPdpDlg::OnLastPage)
ON_CBN_SELCHANGE(IDC_PAGE_BOX, &CPdpDlg::OnSelChangePage)
ON_NOTIFY(ui::LVN_ITEMCHANGED, IDC_LIST, &CPdpDlg::OnItemChangedList)
ON_NOTIFY(ui::NM_CLICK, IDC_LIST, &CPdpDlg::OnClickList)
ON_EN_CHANGE(IDC_EDITOR, &CPdpDlg::OnChangeQuantity)
ON_EN_KILLFOCUS(IDC_EDITOR, &CPdpDlg::OnKillFocusQuantity)
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(IDC_BACK, &CPdpDlg::OnBnClickedBack)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPdpDlg::CPdpDlg(CBarterApplyDlg* parent) : ui::CDialog(IDD, parent), m_parent(parent) {
    // Must run before the dialog is created from IDD, which looks the template up.
    register_pdp_dlg_template();
}

CPdpDlg::~CPdpDlg() {
    // The page worker fills this dialog's controls and members to its end.
    if (ui::is_ui_thread()) {
        // On the user-interface thread, the wait with no time limit (-1) goes through
        // wait_serving, while the worker may still be working on this dialog's controls.
        ui::wait_serving([this] { return !is_loading(); }, -1);
    }
    m_worker.wait(-1);
}

bool CPdpDlg::is_loading() const { return is_thread_alive(&m_worker); }

void CPdpDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_LIST, m_productList);
    ui::DDX_Control(pDX, IDC_EDITOR, m_quantityEdit);
    ui::DDX_Control(pDX, IDC_PAGE_BOX, m_pageBox);
}

ui::BOOL CPdpDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    m_pageBox.EnableWindow(ui::FALSE);
    for (const int id : {IDC_FIRST, IDC_PREVIOUS, IDC_NEXT, IDC_LAST, IDC_ADD}) {
        enable(*this, id, false);
    }
    m_worker.close();

    m_productList.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES |
                                   ui::LVS_EX_GRIDLINES);
    m_productList.SetHoverTime(500);
    ui::CRect list;
    m_productList.GetWindowRect(&list);
    // Splits what is left after the fixed-width columns among six flexible columns. Five of them
    // get w and 交割重量 gets the remainder, so the division's leftover is not lost. For example, a
    // 1000-pixel list gives w = 776 / 6 = 129 and a last column of 776 - 645 = 131.
    const int w = (list.Width() - 224) / 6;
    insert_delivery_columns(m_productList,
                            {
                                {"", ui::LVCFMT_CENTER, 20, SORT_TEXT},
                                {"名称", ui::LVCFMT_CENTER, 80, SORT_TEXT},
                                {"规格", ui::LVCFMT_RIGHT, 60, SORT_TEXT},
                                {"基础金价（元/克）", ui::LVCFMT_RIGHT, w, SORT_REAL},
                                {"加工费（元/克）", ui::LVCFMT_RIGHT, w, SORT_REAL},
                                {"数量", ui::LVCFMT_RIGHT, 60, SORT_INT},
                                {"实物金费用（元）", ui::LVCFMT_RIGHT, w, SORT_REAL},
                                {"总加工费（元）", ui::LVCFMT_RIGHT, w, SORT_REAL},
                                {"总金额（元）", ui::LVCFMT_RIGHT, w, SORT_REAL},
                                {"交割重量（克）", ui::LVCFMT_RIGHT, list.Width() - 224 - 5 * w,
                                 SORT_INT},
                                {"编号", ui::LVCFMT_CENTER, 0, SORT_TEXT},
                            });
    // Only clicks in this column open the quantity editor (see OnClickList).
    m_editableColumn = QUANTITY_COLUMN;
    m_quantityEdit.ShowWindow(ui::SW_HIDE);
    m_quantityEdit.SetIntegerOnly(ui::TRUE);
    // Integer-only, so the effective range is 0 to 9999 pieces.
    m_quantityEdit.SetRange(0, 9999.99);
    // No row can be ticked yet, so the question in load_page is never asked here.
    load_page(0);
    update_totals(false);
    return ui::TRUE;
}

// Linear scan that stops at the first checked row; an empty list gives false.
bool CPdpDlg::any_ticked() {
    const int rows = m_productList.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        if (m_productList.GetCheck(row)) {
            return true;
        }
    }
    return false;
}

// ---- loading

void CPdpDlg::load_page(int page) {
    // A page load deletes every row (see fill_products), so ticked choices would be lost. Message
    // "2618" asks first, and any answer but Yes keeps the current page.
    if (any_ticked() &&
        show_message({this, error_text("2618"), ui::MB_YESNO | ui::MB_ICONQUESTION}) != ui::IDYES) {
        return;
    }
    // While a load runs, the request is dropped, not queued.
    if (is_loading()) {
        return;
    }
    // Releases the finished worker's handle before a new one replaces it.
    m_worker.close();
    m_worker = start_page_thread(*this, [this, page] { query_page(page); });
}

void CPdpDlg::OnFirstPage() { load_page(0); }
// Going below page 0 or past m_lastPage relies on fill_products disabling these buttons at either
// end.
void CPdpDlg::OnPrevPage() { load_page(m_currentPage - 1); }
void CPdpDlg::OnNextPage() { load_page(m_currentPage + 1); }
void CPdpDlg::OnLastPage() { load_page(m_lastPage); }

// The combo's zero-based index is the page number, because fill_products adds "1" to "last+1" in
// order. A selection of -1 (none) or the current page loads nothing.
void CPdpDlg::OnSelChangePage() {
    const int chosen = m_pageBox.GetCurSel();
    if (chosen >= 0 && chosen != m_currentPage) {
        load_page(chosen);
    }
}

void CPdpDlg::query_page(int page) {
    // The requested page is stored first because fetch_products computes its offset from
    // m_currentPage. The old value is kept so any failure can restore it.
    const int shown = m_currentPage.exchange(page);
    std::string readiness;
    if (!delivery_trade_gate(readiness)) {
        show_message({this, readiness, ui::MB_ICONINFORMATION});
        m_currentPage = shown;
        return;
    }
    // The wait indicator is ended before any message box, so the indicator and the message never
    // show together.
    wait_bracket waiting(this);
    std::string text;
    const bool fetched = fetch_products(text);
    if (!fetched) {
        m_currentPage = shown;
    }
    waiting.end();
    if (!fetched) {
        show_message({this, text, ui::MB_ICONINFORMATION});
    }
}

bool CPdpDlg::fetch_products(std::string& text) {
    core_txn_sender& sender = get_core_txn_sender();
    Json::Value reply;
    // Asks for page_size records starting at page × page_size; for example, page 2 requests 20
    // records from offset 40.
    if (!sender.query_physical_products(m_currentPage * page_size, page_size, reply)) {
        text = error_text("2623") + ui::html_escape(sender.get_last_txn_error().text) + "。";
        return false;
    }
    // A session's end reads here as any refusal: the picker shows the server's text.
    std::string info;
    // check_reply refuses the reply with the server's own text, which is escaped for the HTML
    // message box.
    if (!check_reply(reply, info)) {
        text = ui::html_escape(info);
        return false;
    }
    // A reply without "array" returns true and fills nothing, so the list keeps its rows. An empty
    // or non-array "array" gives "2609", and an unreadable total gives "2623".
    if (reply.isObject() && reply.isMember("array")) {
        const Json::Value& array = reply["array"];
        if (!array.isArray() || array.empty()) {
            text = error_text("2609");
            return false;
        }
        int total = 0;
        if (!read_list_total(reply, total)) {
            text = error_text("2623") + REPLY_UNREADABLE_TEXT + "。";
            return false;
        }
        fill_products(reply, total);
    }
    return true;
}

void CPdpDlg::fill_products(const Json::Value& reply, int total) {
    // Computes the last zero-based page index. For example, a total of 45 gives 45 / 20 = 2 (three
    // pages), and a total of 40 gives 2 - 1 = 1 (two pages). A total of 0 keeps last at 0, shows
    // "共0页" and disables the page box.
    int last = total / page_size;
    // Everything is enabled first; the first and last page checks below then switch off the
    // buttons that would leave the range.
    for (const int id : {IDC_FIRST, IDC_PREVIOUS, IDC_NEXT, IDC_LAST, IDC_ADD}) {
        enable(*this, id, true);
    }
    if (total != 0) {
        if (total % page_size == 0) {
            --last;
        }
        SetDlgItemText(IDC_PAGE_COUNT, "共" + std::to_string(last + 1) + "页");
    } else {
        SetDlgItemText(IDC_PAGE_COUNT, "共0页");
    }
    m_lastPage = last;
    m_pageBox.ResetContent();
    if (total == 0) {
        m_pageBox.EnableWindow(ui::FALSE);
    } else {
        m_pageBox.EnableWindow(ui::TRUE);
        for (int page = 1; page <= last + 1; ++page) {
            m_pageBox.AddString(std::to_string(page));
        }
        m_pageBox.SetCurSel(m_currentPage);
    }
    // The base price is read once from the reply's top level, not per record. It goes into column
    // 3 of every row and into the application.
    const std::string base_price = reply_text(reply, "JCJJ");
    m_parent->set_base_price(member_as_sent(reply, "JCJJ"));
    if (m_currentPage == 0) {
        enable(*this, IDC_FIRST, false);
        enable(*this, IDC_PREVIOUS, false);
    }
    if (m_currentPage == last) {
        enable(*this, IDC_NEXT, false);
        enable(*this, IDC_LAST, false);
    }
    if (!reply.isMember("array")) {
        return;
    }
    // The rows are rebuilt, so nothing is ticked any more and the totals fall back to the
    // application's alone.
    m_productList.DeleteAllItems();
    update_totals(false);
    // Counts only inserted rows, so skipped records leave no gaps.
    int row = 0;
    // A product that is no record, like one whose code could not travel back as the server
    // gave it (the application sends it so), is never offered.
    for (const Json::Value* listed : reply_records(reply).records) {
        const Json::Value& record = *listed;
        std::string code;
        if (!read_list_entry_key(record, "CPBH", code)) {
            continue;
        }
        const int at = m_productList.InsertItem(row, "");
        if (at < 0) {
            continue;
        }
        m_productList.SetItemText(at, 1, reply_text(record, "CPMC"));
        m_productList.SetItemText(at, 2, reply_text(record, "CPGG"));
        // Columns 5 to 9 stay empty until a quantity is typed.
        m_productList.SetItemText(at, 3, base_price);
        m_productList.SetItemText(at, 4, reply_text(record, "JGF"));
        m_productList.SetItemText(at, code_column, code);
        ++row;
    }
}

// ---- totals and the quantity editor

void CPdpDlg::update_totals(bool include_ticked) {
    // Starts from the products already in the application and adds each ticked row's amount
    // (column 8) and weight (column 9). An empty cell parses as 0. For example, 100 g and 50000
    // held plus a ticked row of 20 g and 9000 give 120 g and 59000.
    double amount = m_parent->product_amount();
    int weight = m_parent->product_weight();
    if (include_ticked) {
        const int rows = m_productList.GetItemCount();
        for (int row = 0; row < rows; ++row) {
            if (m_productList.GetCheck(row)) {
                amount += std::strtod(m_productList.GetItemText(row, amount_column).c_str(),
                                      nullptr);
                weight += std::atoi(m_productList.GetItemText(row, weight_column).c_str());
            }
        }
    }
    SetDlgItemText(IDC_TOTALS, "交割重量：" + std::to_string(weight) + "克" + "  金额：" +
                                   format_money(amount) + "元");
}

void CPdpDlg::open_editor(int row) {
    m_editRow = row;
    m_editColumn = QUANTITY_COLUMN;
    // m_editRow and m_editColumn tell OnChangeQuantity which cell the editor's text belongs to.
    open_cell_editor(*this, m_productList, m_quantityEdit, row, QUANTITY_COLUMN, false);
}

void CPdpDlg::show_balloon(int row, const char* title, ui::UINT icon) {
    ui::CRect cell;
    m_productList.GetSubItemRect(row, QUANTITY_COLUMN, ui::LVIR_LABEL, cell);
    ui::CXBalloonMsg::Show(title, PDP_QUANTITY_WANTED, m_productList.GetSafeHwnd(), GetSafeHwnd(), icon,
                           10, &cell, ui::TRUE);
}

// Stores the clicked cell whether or not it is editable; only a click in the quantity column opens
// the editor. An iItem below 0 is a click outside any row.
void CPdpDlg::OnClickList(ui::NMHDR* pNMHDR, ui::LRESULT* pResult) {
    *pResult = 0;
    const auto* click = reinterpret_cast<const ui::NMITEMACTIVATE*>(pNMHDR);
    if (click->iItem < 0) {
        return;
    }
    m_editRow = click->iItem;
    m_editColumn = click->iSubItem;
    if (click->iSubItem == m_editableColumn) {
        open_editor(click->iItem);
    }
}

void CPdpDlg::OnItemChangedList(ui::NMHDR* pNMHDR, ui::LRESULT* pResult) {
    *pResult = 0;
    const auto* change = reinterpret_cast<const ui::NMLISTVIEW*>(pNMHDR);
    // Only state changes of a real row matter; other item changes are ignored.
    if ((change->uChanged & ui::LVIF_STATE) == 0 || change->iItem < 0) {
        return;
    }
    const int before = state_image(change->uOldState);
    const int after = state_image(change->uNewState);
    // Unchecked to checked (1 to 2) shows the hint balloon, opens the editor and recounts. Checked
    // to unchecked (2 to 1) only recounts. Selection and focus changes leave the check image alone
    // and fall through.
    if (before == 1 && after == 2) {
        show_balloon(change->iItem, "提示", ui::TTI_INFO);
        open_editor(change->iItem);
        update_totals(true);
    } else if (before == 2 && after == 1) {
        update_totals(true);
    }
}

// Mirrors the editor's text into the edited cell on each keystroke. Weight is quantity × spec
// (column 2, leading digits), the gold cost is weight × base price, and the fee is weight ×
// processing fee. For example, 3 pieces of spec 50 give 150; at 400.5 and 12, that makes 60075
// gold, 1800 fee and 61875 total.
void CPdpDlg::OnChangeQuantity() {
    if (m_editRow >= 0 && m_editColumn >= 0) {
        const std::string text = m_quantityEdit.GetWindowText();
        m_productList.SetItemText(m_editRow, m_editColumn, text);
        const int quantity = std::atoi(text.c_str());
        if (quantity != 0) {
            const int weight =
                quantity * std::atoi(m_productList.GetItemText(m_editRow, 2).c_str());
            m_productList.SetItemText(m_editRow, weight_column, std::to_string(weight));
            const double gold =
                weight * std::strtod(m_productList.GetItemText(m_editRow, 3).c_str(), nullptr);
            const double fee =
                weight * std::strtod(m_productList.GetItemText(m_editRow, 4).c_str(), nullptr);
            m_productList.SetItemText(m_editRow, amount_column, format_money(gold + fee));
            m_productList.SetItemText(m_editRow, 6, format_money(gold));
            m_productList.SetItemText(m_editRow, 7, format_money(fee));
        } else {
            // A zero or empty quantity clears the row's derived cells and the quantity cell
            // itself, so the row adds nothing to the totals.
            for (const int column : {weight_column, amount_column, m_editColumn, 6, 7}) {
                m_productList.SetItemText(m_editRow, column, "");
            }
        }
    }
    // Runs even when no cell is being edited, so the totals always match the ticked rows.
    update_totals(true);
}

// The cell already holds the text copied in OnChangeQuantity, so hiding the editor is all that is
// left.
void CPdpDlg::OnKillFocusQuantity() { m_quantityEdit.ShowWindow(ui::SW_HIDE); }

void CPdpDlg::OnLButtonDown(ui::UINT, ui::CPoint) {
    if (m_quantityEdit.IsWindowVisible()) {
        m_quantityEdit.ShowWindow(ui::SW_HIDE);
    }
    // Default keeps the normal handling of the click after the editor is hidden.
    Default();
}

// ---- handing over and closing

void CPdpDlg::OnBnClickedAdd() {
    // count starts at the number of codes the application already holds and grows only for codes
    // it lacks. For example, with 48 held, the third new ticked code makes 51 > most_products and
    // is refused with "2619". A refusal or a missing quantity aborts the whole hand-over before
    // anything reaches the application.
    const std::vector<std::string> held = m_parent->get_product_codes();
    std::size_t count = held.size();
    std::vector<product_map> chosen;
    const int rows = m_productList.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        if (!m_productList.GetCheck(row)) {
            continue;
        }
        if (std::atoi(m_productList.GetItemText(row, QUANTITY_COLUMN).c_str()) == 0) {
            show_balloon(row, "警告", ui::TTI_WARNING);
            open_editor(row);
            return;
        }
        const std::string code = m_productList.GetItemText(row, code_column);
        if (std::find(held.begin(), held.end(), code) == held.end() &&
            ++count > static_cast<std::size_t>(most_products)) {
            show_message({this, error_text("2619"), ui::MB_ICONINFORMATION});
            return;
        }
        product_map product;
        for (int column = 1; column <= code_column; ++column) {
            // Column 1 is keyed "CPMC" and column 10 "CPBH"; MAP_KEYS has exactly the ten entries
            // that column - 1 reaches.
            product[MAP_KEYS[column - 1]] = m_productList.GetItemText(row, column);
        }
        chosen.push_back(std::move(product));
    }
    if (chosen.empty()) {
        show_message({this, error_text("2617"), ui::MB_ICONINFORMATION});
        return;
    }
    m_parent->add_products(std::move(chosen));
    // Any answer but Yes closes the picker with IDOK. Yes unticks and clears the handed-over rows
    // so more can be picked.
    if (show_message({this, error_text("2620"), ui::MB_YESNO | ui::MB_ICONQUESTION}) != ui::IDYES) {
        EndDialog(ui::IDOK);
        return;
    }
    for (int row = 0; row < rows; ++row) {
        if (!m_productList.GetCheck(row)) {
            continue;
        }
        m_productList.SetCheck(row, ui::FALSE);
        for (const int column : {weight_column, amount_column, QUANTITY_COLUMN, 6, 7}) {
            m_productList.SetItemText(row, column, "");
        }
    }
    // The application's totals now include the products just added, so no ticked rows are counted.
    update_totals(false);
}

// Goes through WM_CLOSE so 返回 gets the same ticked-row question as the close box.
void CPdpDlg::OnBnClickedBack() { SendMessage(ui::WM_CLOSE); }

void CPdpDlg::OnClose() {
    // While rows are ticked, closing needs a Yes to "2618"; otherwise the dialog stays open.
    if (any_ticked() &&
        show_message({this, error_text("2618"), ui::MB_YESNO | ui::MB_ICONQUESTION}) != ui::IDYES) {
        return;
    }
    ui::CDialog::OnCancel();
}
