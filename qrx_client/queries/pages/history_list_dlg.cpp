/*
 * Implements the 平仓历史 page on top of the shared list_page: it registers its dialog template once,
 * configures the list (11 columns, account roots, 50 rows a page) and supplies the hooks the
 * list's load calls. 查 询 copies the current choices into m_shown and loads page 0; the paging
 * controls then load other pages of that same m_shown. query sends m_shown with the page's offset,
 * make_row turns each record into cells and a root, and arrange_rows adds placeholder rows to
 * empty roots. The worker reports the page figures and its end by messages to the user-interface
 * thread, which enables the controls again. check_criteria disables paging whenever the choices
 * stop matching m_shown.
 */
#include "qrx_client/queries/pages/history_list_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_types.h"
#include "platform/ui/controls/ctl_color.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/queries/common/csv_export.h"
#include "qrx_client/queries/common/csv_export_flow.h"
#include "qrx_client/queries/common/query_checks.h"

namespace {

// From the load's worker: wParam the paging_view of the reply.
constexpr ui::UINT WM_SHOW_PAGING = ui::WM_USER + 163;
// From the load's worker at its end: the controls take input again.
constexpr ui::UINT WM_PAGE_ENDED = ui::WM_USER + 164;

// Background of every static control, painted by OnCtlColor with a brush created once.
const ui::COLORREF history_grey = ui::RGB(242, 242, 242);

const char* const NO_RECORD_TEXT = "没有平仓记录";
const char* const HISTORY_EXPORT_PREFIX = "平仓历史记录";
const char* const HISTORY_EXPORT_HEADER =
    ",合约号,货币对,买卖方向,开仓时间,平仓时间,开仓汇率,平仓汇率,成交方式,交易数量,展期利息,实现"
    "盈亏";
// Indexed by the currency box's selection, in the order OnInitDialog adds the strings: 0 全部产品, 1
// 美元产品, 2 人民币产品; both readers check that the index lies in 0..2.
const char* const CURRENCY_CODES[] = {"ALL", "USD", "CNY"};
// Two leading cells (contract and pair) plus the nine HISTORY_CELL_KEYS; placeholder rows are
// sized by it, so a new key means changing this count and the columns together.
constexpr int column_count = 11;

// The cells after the pair, in column order from 2.
const char* const HISTORY_CELL_KEYS[] = {"MMFX", "KPSJ", "CJSJ", "HYJG", "CJJG",
                                 "CJFS", "JYSL", "ZQLX", "YK"};

// The paging controls, disabled while a page loads or the choices leave the shown query.
const int PAGING_IDS[] = {CHistoryListDlg::IDC_FIRST, CHistoryListDlg::IDC_PREVIOUS,
                          CHistoryListDlg::IDC_NEXT, CHistoryListDlg::IDC_LAST,
                          CHistoryListDlg::IDC_PAGE_BOX};

// Handed to the list_page constructor; page_size here must match the offset arithmetic in query,
// which uses the same constant.
list_page_setup history_setup() {
    list_page_setup setup;
    setup.tree_id = CHistoryListDlg::IDC_TREE;
    setup.columns = {{"合约号", ui::HDF_CENTER, 150, 100},   {"货币对", ui::HDF_CENTER, 81, 80},
                     {"平仓方向", ui::HDF_CENTER, 61, 60},   {"开仓时间", ui::HDF_CENTER, 160, 100},
                     {"平仓时间", ui::HDF_CENTER, 160, 100}, {"开仓汇率", ui::HDF_RIGHT, 101, 100},
                     {"平仓汇率", ui::HDF_RIGHT, 101, 100},  {"成交方式", ui::HDF_CENTER, 101, 100},
                     {"交易数量", ui::HDF_RIGHT, 101, 100},  {"展期利息", ui::HDF_RIGHT, 101, 100},
                     {"实现盈亏", ui::HDF_RIGHT, 101, 100}};
    setup.account_roots = true;
    setup.roots_per_refill = true;
    setup.failure_code = "1803";
    setup.repaint_pages_after_load = true;
    setup.page_size = CHistoryListDlg::page_size;
    return setup;
}

// call_once registers the template only once however many pages are built; the layout places the
// choices in one row, the tree below it and the paging row at the bottom, and OnSelChangeMode and
// OnSize move them later.
void register_history_list_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = CHistoryListDlg;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD box = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {D::IDD,
             "",
             ui::WS_CHILD,
             0,
             0,
             0,
             484,
             104,
             "宋体",
             9,
             {
                 {"Static", -1, "时间类别", 4, 6, 34, 10, label},
                 {"ComboBox", D::IDC_MODE, "", 40, 4, 46, 13, box},
                 {"Static", D::IDC_BEGIN_LABEL, "起始日期", 94, 6, 34, 10, label},
                 {"SysDateTimePick32", D::IDC_BEGIN_DATE, "", 130, 4, 66, 13, button},
                 {"Static", D::IDC_END_LABEL, "结束日期", 204, 6, 34, 10, label},
                 {"SysDateTimePick32", D::IDC_END_DATE, "", 240, 4, 66, 13, button},
                 {"ComboBox", D::IDC_CURRENCY, "", 316, 4, 60, 13, box},
                 {"Button", D::IDC_QUERY, "查 询", 386, 3, 40, 14, button},
                 {"Static", D::IDC_TREE, "", 0, 21, 484, 63, ui::WS_VISIBLE},
                 {"Button", D::IDC_EXPORT, "导出", 4, 88, 48, 13, button},
                 {"Button", D::IDC_FIRST, "首页", 56, 88, 48, 13, button},
                 {"Button", D::IDC_PREVIOUS, "上一页", 108, 88, 48, 13, button},
                 {"Button", D::IDC_NEXT, "下一页", 160, 88, 48, 13, button},
                 {"Button", D::IDC_LAST, "末页", 212, 88, 48, 13, button},
                 {"Static", D::IDC_PAGE_LABEL, "第", 270, 90, 8, 12, label},
                 {"ComboBox", D::IDC_PAGE_BOX, "", 280, 88, 31, 13, box},
                 {"Static", D::IDC_PAGES_LABEL, "页", 312, 90, 8, 12, label},
                 {"Static", D::IDC_PAGE_COUNT, "共0页", 326, 90, 53, 12, label},
             }});
    });
}

}  // namespace

// The two WM_USER messages carry the worker's reports onto the user-interface thread.
BEGIN_MESSAGE_MAP(CHistoryListDlg, list_page)
ON_BN_CLICKED(IDC_QUERY, &CHistoryListDlg::OnBnClickedQuery)
ON_BN_CLICKED(IDC_FIRST, &CHistoryListDlg::OnFirstPage)
ON_BN_CLICKED(IDC_PREVIOUS, &CHistoryListDlg::OnPrevPage)
ON_BN_CLICKED(IDC_NEXT, &CHistoryListDlg::OnNextPage)
ON_BN_CLICKED(IDC_LAST, &CHistoryListDlg::OnLastPage)
ON_BN_CLICKED(IDC_EXPORT, &CHistoryListDlg::OnBnClickedExport)
ON_CBN_SELCHANGE(IDC_PAGE_BOX, &CHistoryListDlg::OnSelChangePage)
ON_CBN_SELCHANGE(IDC_MODE, &CHistoryListDlg::OnSelChangeMode)
ON_CBN_SELCHANGE(IDC_CURRENCY, &CHistoryListDlg::OnSelChangeCurrency)
ON_NOTIFY(ui::DTN_CLOSEUP, IDC_BEGIN_DATE, &CHistoryListDlg::OnCloseUpBeginDate)
ON_NOTIFY(ui::DTN_CLOSEUP, IDC_END_DATE, &CHistoryListDlg::OnCloseUpEndDate)
ON_WM_SIZE()
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_SHOW_PAGING, &CHistoryListDlg::OnShowPaging)
ON_MESSAGE(WM_PAGE_ENDED, &CHistoryListDlg::OnPageEnded)
END_MESSAGE_MAP()

CHistoryListDlg::CHistoryListDlg()
    : list_page(IDD, history_setup()), m_begin(std::time(nullptr)), m_end(m_begin) {
    // The template must exist before create_page calls Create with IDD.
    register_history_list_dlg_template();
}

CHistoryListDlg::~CHistoryListDlg() {
    // The load worker calls this page's members, and an export reads its rows: both end
    // before the members go.
    end_page();
    m_exports.wait_all(120000);
}

bool CHistoryListDlg::create_page(ui::CWnd& parent) { return Create(IDD, &parent) != 0; }

bool CHistoryListDlg::is_exporting() const { return m_exports.any_alive(); }

void CHistoryListDlg::DoDataExchange(ui::CDataExchange* pDX) {
    list_page::DoDataExchange(pDX);
    ui::DDX_DateTimeCtrl(pDX, IDC_BEGIN_DATE, m_begin);
    ui::DDX_DateTimeCtrl(pDX, IDC_END_DATE, m_end);
    ui::DDX_Control(pDX, IDC_CURRENCY, m_currencyBox);
    ui::DDX_Control(pDX, IDC_MODE, m_modeBox);
    ui::DDX_Control(pDX, IDC_PAGE_BOX, m_pageBox);
}

// reset_dates runs before OnSelChangeMode because check_criteria calls UpdateData(TRUE), which
// reads the pickers; with the default choices (全部产品, 当日) matching the default m_shown,
// check_criteria enables the controls, so the four page buttons are disabled afterwards because
// nothing has been queried yet.
ui::BOOL CHistoryListDlg::OnInitDialog() {
    list_page::OnInitDialog();
    m_pageBox.EnableWindow(ui::FALSE);
    m_modeBox.AddString("当日");
    m_modeBox.AddString("历史");
    m_currencyBox.AddString("全部产品");
    m_currencyBox.AddString("美元产品");
    m_currencyBox.AddString("人民币产品");
    reset_dates();
    m_currencyBox.SetCurSel(0);
    m_modeBox.SetCurSel(0);
    OnSelChangeMode();
    for (int id : {IDC_FIRST, IDC_PREVIOUS, IDC_NEXT, IDC_LAST}) {
        GetDlgItem(id)->EnableWindow(ui::FALSE);
    }
    return ui::TRUE;
}

// Example: if query_days is "30", m_end is now minus one day and m_begin is 30 days before that;
// atoi yields 0 for text that is not a number, which makes both dates equal. UpdateData(FALSE)
// pushes the two dates into the pickers.
void CHistoryListDlg::reset_dates() {
    // Yesterday back to the configured number of days before it, at the current time of day.
    m_end = std::time(nullptr) - seconds_a_day;
    m_begin = m_end - std::atoi(get_cfg_mgr().values()->query_days.c_str()) * seconds_a_day;
    UpdateData(ui::FALSE);
}

// No selection (-1) or any other index outside the table falls back to "ALL".
std::string CHistoryListDlg::chosen_currency() const {
    const int index = m_currencyBox.GetCurSel();
    return index >= 0 && index < 3 ? CURRENCY_CODES[index] : "ALL";
}

// Every selection other than 0, including none, counts as 历史.
int CHistoryListDlg::chosen_mode() const { return m_modeBox.GetCurSel() == 0 ? 0 : 1; }

// The date labels and pickers are shown only in 历史. The currency box and the query button are then
// placed after the last visible control: if the anchor's right edge is 400 and the box is 80 wide,
// the box starts at 415 and 查 询 at 510.
void CHistoryListDlg::OnSelChangeMode() {
    const bool history = chosen_mode() == 1;
    for (int id : {IDC_BEGIN_LABEL, IDC_END_LABEL, IDC_BEGIN_DATE, IDC_END_DATE}) {
        GetDlgItem(id)->ShowWindow(history ? ui::SW_SHOW : ui::SW_HIDE);
    }
    ui::CRect anchor;
    GetDlgItem(history ? IDC_END_DATE : IDC_MODE)->GetWindowRect(&anchor);
    ScreenToClient(&anchor);
    // The currency box and 查 询 follow the last visible choice, 15 pixels apart.
    int left = anchor.right + 15;
    for (int id : {IDC_CURRENCY, IDC_QUERY}) {
        ui::CWnd* control = GetDlgItem(id);
        ui::CRect place;
        control->GetWindowRect(&place);
        ScreenToClient(&place);
        control->MoveWindow(left, place.top, place.Width(), place.Height());
        left += place.Width() + 15;
    }
    check_criteria();
}

void CHistoryListDlg::OnSelChangeCurrency() { check_criteria(); }

void CHistoryListDlg::OnCloseUpBeginDate(ui::NMHDR*, ui::LRESULT* pResult) {
    check_criteria();
    *pResult = 0;
}

void CHistoryListDlg::OnCloseUpEndDate(ui::NMHDR*, ui::LRESULT* pResult) {
    check_criteria();
    *pResult = 0;
}

// The dates take part in the comparison only in 历史, since 当日 ignores the pickers. Example: the
// shown query is ALL/当日 and the user picks 美元产品, so the paging controls are disabled while 查 询
// stays enabled. Switching back to 全部产品 enables them again through enable_controls.
void CHistoryListDlg::check_criteria() {
    const std::string currency = chosen_currency();
    const int mode = chosen_mode();
    UpdateData(ui::TRUE);
    const bool differs = currency != m_shown.currency || mode != m_shown.mode ||
                         (mode == 1 && (query_date_text(m_begin) != m_shown.begin ||
                                        query_date_text(m_end) != m_shown.end));
    if (!differs) {
        enable_controls();
        return;
    }
    for (int id : PAGING_IDS) {
        GetDlgItem(id)->EnableWindow(ui::FALSE);
    }
}

// While a load runs, every control is disabled. Otherwise all are enabled and then narrowed: 首页
// and 上一页 are disabled on page 0, 下一页 and 末页 on the last page, and the page box when it has no
// items.
void CHistoryListDlg::enable_controls() {
    const ui::BOOL enable = m_loading ? ui::FALSE : ui::TRUE;
    for (int id : {IDC_QUERY, IDC_CURRENCY, IDC_BEGIN_DATE, IDC_END_DATE, IDC_EXPORT, IDC_MODE}) {
        GetDlgItem(id)->EnableWindow(enable);
    }
    for (int id : PAGING_IDS) {
        GetDlgItem(id)->EnableWindow(enable);
    }
    if (m_loading) {
        return;
    }
    if (current_page() == 0) {
        GetDlgItem(IDC_FIRST)->EnableWindow(ui::FALSE);
        GetDlgItem(IDC_PREVIOUS)->EnableWindow(ui::FALSE);
    }
    if (current_page() == last_page()) {
        GetDlgItem(IDC_NEXT)->EnableWindow(ui::FALSE);
        GetDlgItem(IDC_LAST)->EnableWindow(ui::FALSE);
    }
    if (m_pageBox.GetCount() == 0) {
        m_pageBox.EnableWindow(ui::FALSE);
    }
}

// date_range_refusal returns an empty string when the range is accepted; otherwise it returns the
// text to show, built from the two codes.
bool CHistoryListDlg::dates_accepted() {
    const std::string refusal = date_range_refusal(m_begin, m_end, "1801", "1802");
    if (refusal.empty()) {
        return true;
    }
    show_message({this, refusal, ui::MB_ICONINFORMATION});
    return false;
}

// Both flags are checked: m_loading covers the gap this page manages, and is_loading covers
// list_page's own load. pass_query_gate may refuse without any text, and then nothing is shown.
void CHistoryListDlg::OnBnClickedQuery() {
    if (m_loading || is_loading()) {
        return;
    }
    std::string readiness;
    if (!pass_query_gate(readiness)) {
        if (!readiness.empty()) {
            show_message({this, readiness, ui::MB_ICONINFORMATION});
        }
        return;
    }
    UpdateData(ui::TRUE);
    const int mode = chosen_mode();
    if (mode == 1) {
        if (!dates_accepted()) {
            enable_controls();
            return;
        }
        m_shown.begin = query_date_text(m_begin);
        m_shown.end = query_date_text(m_end);
    } else {
        // 当日 asks for the current day whatever the hidden pickers hold.
        m_shown.begin = m_shown.end = query_date_text(std::time(nullptr));
    }
    // m_shown is written only here, and the guard above ensures no worker is reading it at the
    // time.
    const int index = m_currencyBox.GetCurSel();
    if (index >= 0 && index < 3) {
        m_shown.currency = CURRENCY_CODES[index];
    }
    m_shown.mode = mode;
    load_page(0);
}

void CHistoryListDlg::OnFirstPage() { load_page(0); }

// On page 0 this would ask for page -1; enable_controls disables 上一页 there.
void CHistoryListDlg::OnPrevPage() { load_page(current_page() - 1); }

void CHistoryListDlg::OnNextPage() { load_page(current_page() + 1); }

void CHistoryListDlg::OnLastPage() { load_page(last_page()); }

// The page box's items run one per page from page 0, as OnShowPaging fills it, so the selected
// index is the page number; choosing the page already shown loads nothing.
void CHistoryListDlg::OnSelChangePage() {
    const int chosen = m_pageBox.GetCurSel();
    if (chosen >= 0 && chosen != current_page()) {
        load_page(chosen);
    }
}

// m_loading is set before start_load so that enable_controls disables everything at once. If
// start_load refuses, the controls are restored at once; otherwise OnPageEnded clears the flag.
void CHistoryListDlg::load_page(int page) {
    if (m_loading || is_loading()) {
        return;
    }
    m_loading = true;
    enable_controls();
    if (!start_load(page)) {
        m_loading = false;
        enable_controls();
    }
}

// Reads m_shown, not the live choices, so paging repeats the shown query. Example: page 2 asks for
// 50 records starting at offset 100. The flag is "Y" for 当日 and "N" for 历史.
bool CHistoryListDlg::query(int page, Json::Value& reply) {
    return get_core_txn_sender().query_close_history(m_shown.currency, m_shown.begin, m_shown.end,
                                                     page * page_size, page_size,
                                                     m_shown.mode == 1 ? "N" : "Y", reply);
}

bool CHistoryListDlg::make_row(const Json::Value& record, list_row& row, int& root) {
    // The page computes nothing: past the contract and the pair, which place the row, every
    // cell is shown as received.
    std::string contract, pair;
    // A record whose contract or pair cannot be read, or whose HISTORY_CELL_KEYS member is not
    // text, is refused as a whole.
    if (!read_key_member(record, "HYH", contract) || !read_pair(record, pair)) {
        return false;
    }
    row.cells = {contract, pair};
    for (const char* key : HISTORY_CELL_KEYS) {
        std::string cell;
        if (!json_member_text(record, key, cell)) {
            return false;
        }
        row.cells.push_back(std::move(cell));
    }
    // Root 0 holds CNY pairs and root 1 all others, the same order export_bytes uses for its
    // titles and arrange_rows for its roots.
    root = is_cny_pair(row.cells[1]) ? 0 : 1;
    return true;
}

// Root 0 is present unless the query asked for USD, and root 1 unless it asked for CNY. Example:
// for "USD" the result is {false, true}; an empty root 1 then gets one row with NO_RECORD_TEXT in
// its first cell and ten empty cells. Such a row counts as a row, so export_bytes writes it too.
present_roots CHistoryListDlg::arrange_rows(root_rows& rows) {
    const present_roots roots{m_shown.currency != "USD", m_shown.currency != "CNY"};
    for (std::size_t root = 0; root < roots.size(); ++root) {
        if (roots[root] && rows[root].empty()) {
            list_row placeholder;
            placeholder.cells.assign(column_count, std::string());
            placeholder.cells[0] = NO_RECORD_TEXT;
            rows[root].push_back(std::move(placeholder));
        }
    }
    return roots;
}

// SendMessage blocks until the user-interface thread has handled the message, so the address of
// view stays valid while OnShowPaging reads it.
void CHistoryListDlg::show_paging(const paging_view& view) {
    SendMessage(WM_SHOW_PAGING, reinterpret_cast<ui::WPARAM>(&view));
}

void CHistoryListDlg::load_ended() { SendMessage(WM_PAGE_ENDED); }

// Rebuilds the page box from the worker's items and selects the current page, so that the index
// matches the page number.
ui::LRESULT CHistoryListDlg::OnShowPaging(ui::WPARAM wParam, ui::LPARAM) {
    const paging_view& view = *reinterpret_cast<const paging_view*>(wParam);
    SetDlgItemText(IDC_PAGE_COUNT, view.count_text);
    m_pageBox.ResetContent();
    for (const std::string& item : view.box_items) {
        m_pageBox.AddString(item);
    }
    m_pageBox.SetCurSel(current_page());
    return 0;
}

ui::LRESULT CHistoryListDlg::OnPageEnded(ui::WPARAM, ui::LPARAM) {
    m_loading = false;
    // A failed load shows the page it kept.
    if (current_page() < m_pageBox.GetCount()) {
        m_pageBox.SetCurSel(current_page());
    }
    enable_controls();
    return 0;
}

// The tree sits below the 32-pixel row of choices and leaves 30 pixels for the paging row;
// std::max stops a negative height on a tiny window. Example: cy 200 gives a tree 138 high and a
// paging row at 175.
void CHistoryListDlg::OnSize(ui::UINT, int cx, int cy) {
    if (tree().GetSafeHwnd() != 0) {
        tree().MoveWindow(0, 32, cx, std::max(0, cy - 32 - 30));
    }
    place_paging_row(cy - 25, IDC_PAGE_BOX);
}

// Only static controls get the grey; the brush is created on the first paint and kept in the
// member for the page's life.
ui::CBrush* CHistoryListDlg::OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor) {
    if (nCtlColor != ui::CTLCOLOR_STATIC) {
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    if (!m_static_brush.is_created()) {
        m_static_brush.CreateSolidBrush(history_grey);
    }
    pDC->SetBkColor(history_grey);
    return &m_static_brush;
}

// The parent is read here, on the user-interface thread, and handed to the export thread as the
// owner of its dialogs; the destructor waits on m_exports before the members go.
void CHistoryListDlg::OnBnClickedExport() {
    ui::CWnd* owner = GetParent();
    m_exports.start([this, owner] {
        // The rows are read once the file is chosen, as a copy taken under the lock a refill
        // holds while it replaces them.
        run_csv_export(owner, HISTORY_EXPORT_PREFIX, [this] { return export_bytes(rows()); },
                       {"1805", "1806", "1807"});
    });
}

// Roots without rows are skipped. Example: if only root 1 has rows, the file holds a single
// ROOT_USD section under HISTORY_EXPORT_HEADER.
std::string CHistoryListDlg::export_bytes(const root_rows& rows) {
    std::vector<csv_section> sections;
    const char* const titles[] = {ROOT_CNY, ROOT_USD};
    for (std::size_t root = 0; root < rows.size(); ++root) {
        if (rows[root].empty()) {
            continue;
        }
        csv_section section{titles[root], {}};
        for (const list_row& row : rows[root]) {
            section.rows.push_back(row.cells);
        }
        sections.push_back(std::move(section));
    }
    return sectioned_csv(HISTORY_EXPORT_HEADER, sections);
}
