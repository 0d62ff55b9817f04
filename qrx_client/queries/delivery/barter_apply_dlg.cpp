/*
 * Runs the dialog for applying to deliver physical gold against held contracts. OnInitDialog fills
 * a ticked contract list and a product grid from replies the creator supplies. It keeps weight and
 * expected-funds totals under m_valueLock and recomputes floating P/L from quotes that a
 * price_tick_worker batches off the user-interface thread. OnSubmit starts a worker thread that
 * checks the form, asks for confirmation, sends the application and then ends the dialog by
 * posting WM_WORKER_DONE. A dismiss that arrives mid-submission is recorded and honoured when the
 * worker finishes. The destructor destroys the window, stops the ticks and then waits for that
 * worker.
 */
#include "qrx_client/queries/delivery/barter_apply_dlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/kits/balloon_msg.h"
#include "platform/kits/html_drawer.h"
#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/controls/lists/control_messages.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/config/record_figures.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/orders/transport_failure.h"
#include "qrx_client/queries/common/floating_pl.h"
#include "qrx_client/queries/common/list_page.h"
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"
#include "qrx_client/queries/delivery/delivery_lists.h"
#include "qrx_client/queries/delivery/pdp_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "qrx_client/session/window_messages.h"

namespace {

// Heads every operation-log line of a submission and names it to road_may_send.
const char* const LOG_TITLE = "黄金实物交割申请";
// The warning balloon shows this text over the first product row whose quantity reads 0.
const char* const QUANTITY_WANTED = "请输入实物金产品数量！";

void register_barter_apply_dlg_template() {
    static std::once_flag once;
    // The constructor calls this, so the template for IDD exists before any dialog is created from
    // it. call_once registers it only once per process.
    std::call_once(once, [] {
        using D = CBarterApplyDlg;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD list = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::LVS_REPORT |
                               ui::LVS_SHOWSELALWAYS;
        const ui::DWORD group = ui::WS_VISIBLE | ui::BS_GROUPBOX;
        ui::register_dialog_template(
            {D::IDD,
             "黄金实物交割申请",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             679,
             414,
             "宋体",
             9,
             {
                 {"Button", -1, "可交割合约信息", 7, 4, 665, 150, group},
                 {"SysListView32", D::IDC_CONTRACT_LIST, "", 14, 16, 651, 118, list},
                 {"Static", -1, "合计：", 14, 139, 26, 10, label},
                 {"Static", D::IDC_CONTRACT_TOTALS, "", 40, 139, 400, 10, label},
                 {"Button", -1, "实物金产品信息", 7, 158, 665, 150, group},
                 {"SysListView32", D::IDC_PRODUCT_GRID, "", 14, 170, 651, 118, list},
                 {"Static", -1, "合计：", 14, 293, 26, 10, label},
                 {"Static", D::IDC_PRODUCT_TOTALS, "", 40, 293, 400, 10, label},
                 {"Button", D::IDC_ADD, "增加", 605, 290, 60, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP},
                 {"Button", -1, "提货信息", 7, 312, 665, 74, group},
                 {"Static", -1, "提货人姓名：", 14, 326, 52, 10, label},
                 {"Static", D::IDC_PICKER_NAME, "", 68, 326, 150, 10, label},
                 {"Static", -1, "提货人联系电话：", 228, 326, 68, 10, label},
                 {"Edit", D::IDC_CONTACT, "", 298, 324, 120, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL},
                 {"Static", -1, "证件类型：", 440, 326, 44, 10, label},
                 {"Static", D::IDC_ID_TYPE, "", 486, 326, 180, 10, label},
                 {"Static", -1, "证件号码：", 14, 346, 52, 10, label},
                 {"Static", D::IDC_ID_NUMBER, "", 68, 346, 150, 10, label},
                 {"Static", -1, "提货网点：", 228, 346, 68, 10, label},
                 {"ComboBox", D::IDC_OUTLET, "", 298, 344, 140, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::CBS_SORT},
                 {"Static", -1, "提货网点联系电话：", 440, 346, 72, 10, label},
                 {"Static", D::IDC_OUTLET_PHONE, "", 514, 346, 150, 10, label},
                 {"Static", -1, "提货地址：", 14, 366, 52, 10, label},
                 {"Static", D::IDC_ADDRESS, "", 68, 366, 370, 10, label},
                 {"Static", -1, "（如需发票，请致电提货网点）", 440, 366, 200, 10, label},
                 {"Button", ui::IDOK, "提交", 240, 392, 60, 16,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 380, 392, 60, 16,
                  ui::WS_VISIBLE | ui::WS_TABSTOP},
                 // After the grid, so that it lies above the grid's cells.
                 {"Edit", D::IDC_EDITOR, "", 0, 0, 30, 12,
                  ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_RIGHT | ui::ES_AUTOHSCROLL},
             }});
    });
}


// Pair codes are compared trimmed and upper-cased, so " xaucny" matches "XAUCNY". The unsigned
// char cast keeps toupper defined for bytes of Chinese text.
std::string product_pair_key(const std::string& code) {
    std::string key = trimmed(code);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

// The state image index sits in bits 12 to 15. With checkbox lists, 1 is the empty box and 2 the
// ticked one, so a state of 0x2000 reads as ticked.
bool is_ticked_image(ui::UINT state) { return ((state & ui::LVIS_STATEIMAGEMASK) >> 12) == 2; }
bool is_unticked_image(ui::UINT state) { return ((state & ui::LVIS_STATEIMAGEMASK) >> 12) == 1; }

// atoi and strtod read 0 from a blank or non-numeric cell.
int cell_int(ui::CListCtrl& list, int row, int column) {
    return std::atoi(list.GetItemText(row, column).c_str());
}

double cell_real(ui::CListCtrl& list, int row, int column) {
    return std::strtod(list.GetItemText(row, column).c_str(), nullptr);
}

// A figure of the list that the bank may leave without a value (read_optional_figure_member),
// which reads 0.
bool read_figure_or_zero(const Json::Value& record, const char* key, figure_kind kind,
                         std::string& out) {
    // A failed read fails the whole record. A value left blank becomes "0", so the totals and
    // cell_int read 0.
    if (!read_optional_figure_member(record, key, kind, out)) {
        return false;
    }
    if (out.empty()) {
        out = "0";
    }
    return true;
}

// One record of the contract list; false when it cannot be read. Its number must be there and
// not blank; whether it can travel back is asked apart (travels_in_contract_list).
bool read_deliverable_contract(const Json::Value& record, deliverable_contract& contract) {
    // The chain stops at the first member that fails. The contract may then be partly filled, and
    // the caller discards it.
    return json_member_text(record, "CJSJ", contract.time) &&
           json_member_text(record, "HYH", contract.number) && !trimmed(contract.number).empty() &&
           read_figure_or_zero(record, "HYZL", figure_kind::count, contract.weight) &&
           read_figure_member(record, "JYSL", figure_kind::count, contract.lots) &&
           read_figure_member(record, "HYJG", figure_kind::positive_rate, contract.open_rate) &&
           read_figure_or_zero(record, "ZYBZJ", figure_kind::amount, contract.margin) &&
           json_member_text(record, "GYLX", contract.interest) &&
           read_pair(record, contract.pair) && read_side_member(record, "MMFX", contract.side);
}

// Whether the contract list hands the number back as the server sent it (is_key_text) and the
// application's "conList", which joins the numbers with "#", carries it as one entry. A ","
// separates fields only in the product list, and travels as part of a contract number.
bool travels_in_contract_list(const std::string& number) {
    // Contracts are joined with "#" in submit, so a number containing "#" would split into two
    // entries.
    return is_key_text(number) && number.find('#') == std::string::npos;
}

}  // namespace

bool read_deliverable_contracts(const Json::Value& reply, std::vector<deliverable_contract>& out) {
    out.clear();
    // A reply without an "array" member is read as an empty list and succeeds. Only an array that
    // is present but unreadable fails.
    if (!reply.isObject() || !reply.isMember("array")) {
        return true;
    }
    const Json::Value& array = reply["array"];
    const list_records list = records_of_list(array);
    if (!array.isArray() || list.unreadable) {
        return false;
    }
    // The sum is kept in a long long so that it can exceed int before it is checked. For example,
    // rows of 1500000000 and 1000000000 total 2500000000, which is above 2147483647, so the whole
    // reply is refused.
    long long total_weight = 0;
    for (const Json::Value* record : list.records) {
        deliverable_contract contract;
        if (!read_deliverable_contract(*record, contract)) {
            // The list is cleared on every failure, so the caller never sees part of a reply.
            out.clear();
            return false;
        }
        // Applied for, such a contract would be another than the server listed, or none.
        if (!travels_in_contract_list(contract.number)) {
            // Skipped contracts count neither toward the weight check nor in the list.
            continue;
        }
        // Every row ticked at once must still add up in the totals line's int.
        total_weight += std::atoi(contract.weight.c_str());
        if (total_weight > std::numeric_limits<int>::max()) {
            out.clear();
            return false;
        }
        out.push_back(std::move(contract));
    }
    return true;
}

// A WM_WORKER_DONE posted from the submit worker reaches OnWorkerDone on the window's own thread,
// which is the one place the dialog ends itself.
IMPLEMENT_DYNAMIC(CBarterApplyDlg, ui::CDialog)

BEGIN_MESSAGE_MAP(CBarterApplyDlg, ui::CDialog)
ON_BN_CLICKED(ui::IDOK, &CBarterApplyDlg::OnSubmit)
ON_CBN_SELCHANGE(IDC_OUTLET, &CBarterApplyDlg::OnSelChangeOutlet)
ON_MESSAGE(WM_WORKER_DONE, &CBarterApplyDlg::OnWorkerDone)
ON_NOTIFY(ui::LVN_ITEMCHANGED, IDC_CONTRACT_LIST, &CBarterApplyDlg::OnItemChangedContracts)
ON_NOTIFY(ui::NM_CLICK, IDC_PRODUCT_GRID, &CBarterApplyDlg::OnClickProducts)
ON_EN_KILLFOCUS(IDC_EDITOR, &CBarterApplyDlg::OnKillFocusQuantity)
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(IDC_ADD, &CBarterApplyDlg::OnBnClickedAdd)
ON_EN_CHANGE(IDC_EDITOR, &CBarterApplyDlg::OnChangeQuantity)
ON_MESSAGE(WM_LINKLIST_CLICK, &CBarterApplyDlg::OnLinkClick)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBarterApplyDlg::CBarterApplyDlg(ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent),
      prices(&live_price_source()),
      m_ticks([this](const std::vector<price_tick>& batch) {
          // Runs on the tick worker's thread. Each pair in a batch appears once, and apply_price
          // recomputes every row of that pair.
          for (const price_tick& tick : batch) {
              apply_price(tick.code);
          }
      }) {
    register_barter_apply_dlg_template();
    m_quantityEdit.SetIntegerOnly(ui::TRUE);
}

// The order matters. The window goes first, then ticks stop so no batch touches the list, then the
// submit worker is awaited. On the user-interface thread the wait keeps serving queued calls,
// which the worker's messages may need.
CBarterApplyDlg::~CBarterApplyDlg() {
    DestroyInDestructor();
    stop_ticks();
    // The submit worker reads this dialog's members to its end, whatever became of the window.
    if (ui::is_ui_thread()) {
        ui::wait_serving([this] { return !is_submitting(); }, -1);
    }
    m_worker.wait(-1);
}

// DDX_Text moves the strings in the direction given by UpdateData. FALSE writes the members into
// the controls, and TRUE reads the controls back.
void CBarterApplyDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_CONTRACT_LIST, m_contractList);
    ui::DDX_Control(pDX, IDC_PRODUCT_GRID, m_productGrid);
    ui::DDX_Control(pDX, IDC_OUTLET, m_outletBox);
    ui::DDX_Control(pDX, IDC_EDITOR, m_quantityEdit);
    ui::DDX_Text(pDX, IDC_PICKER_NAME, m_pickerName);
    ui::DDX_Text(pDX, IDC_CONTACT, m_contact);
    ui::DDX_Text(pDX, IDC_ID_TYPE, m_idType);
    ui::DDX_Text(pDX, IDC_ID_NUMBER, m_idNumber);
    ui::DDX_Text(pDX, IDC_ADDRESS, m_outletAddress);
    ui::DDX_Text(pDX, IDC_OUTLET_PHONE, m_outletPhone);
    ui::DDX_Text(pDX, IDC_CONTRACT_TOTALS, m_contractTotalsText);
    ui::DDX_Text(pDX, IDC_PRODUCT_TOTALS, m_productTotalsText);
}

ui::BOOL CBarterApplyDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    {
        const auto cny = get_session_account_info().funds.find("CNY");
        std::lock_guard lock(m_valueLock);
        // The base is the CNY transferable cash, or 0 when the account has no CNY entry. Expected
        // funds start equal to it because no row is ticked yet.
        m_baseFunds = cny ? cny->cash_transferable : 0.0;
        m_expectedFunds = m_baseFunds;
    }

    // The creator refuses a reply whose contracts cannot be read: such a reply lists none.
    std::vector<deliverable_contract> contracts;
    // On failure the list is left empty, so the dialog shows no contracts.
    read_deliverable_contracts(contracts_reply, contracts);
    // The contract list: S shares what the fixed columns leave; column 8 takes the rest, less
    // the scroll bar's room when the rows will not fit.
    const int records = static_cast<int>(contracts.size());
    ui::CRect list;
    m_contractList.GetWindowRect(&list);
    const int width = list.Width();
    // For example, a width of 880 gives s = (880-229)/6 = 108, and the P/L column gets 880-229-540
    // = 111 when 8 or fewer rows leave no scroll bar.
    const int s = (width - 229) / 6;
    const int room = records > 8 ? scroll_bar_room : 0;
    m_contractList.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES |
                                    ui::LVS_EX_GRIDLINES);
    // The last three columns have width 0. They hold the pair, the lots and the side that
    // apply_price reads back to recompute P/L.
    insert_delivery_columns(
        m_contractList,
        {
            {"", ui::LVCFMT_CENTER, 20, SORT_TEXT},
            {"开仓时间", ui::LVCFMT_CENTER, 125, SORT_TEXT},
            {"合约号", ui::LVCFMT_CENTER, s, SORT_TEXT},
            {"合约重量（克）", ui::LVCFMT_RIGHT, s, SORT_INT},
            {"合约手数", ui::LVCFMT_RIGHT, 80, SORT_INT},
            {"开仓价格", ui::LVCFMT_RIGHT, s, SORT_REAL},
            {"占用资金（元）", ui::LVCFMT_RIGHT, s, SORT_REAL},
            {"隔夜利息（元）", ui::LVCFMT_RIGHT, s, SORT_REAL},
            {"浮动盈亏（元）", ui::LVCFMT_RIGHT, width - 229 - 5 * s - room, SORT_REAL},
            {"code", ui::LVCFMT_RIGHT, 0, SORT_TEXT},
            {"jysl", ui::LVCFMT_RIGHT, 0, SORT_TEXT},
            {"mmfx", ui::LVCFMT_RIGHT, 0, SORT_TEXT},
        });

    // The product grid's columns share the contract list's width in the same manner.
    m_productGrid.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_productGrid.SetLinkColumn(LINK_COLUMN);
    m_productGrid.SetFramedColumn(QUANTITY_COLUMN);
    // For example, a width of 880 gives p = (880-244)/6 = 106, and the delivery-weight column gets
    // 880-244-530 = 106.
    const int p = (width - 244) / 6;
    insert_delivery_columns(m_productGrid,
                            {
                                {"名称", ui::LVCFMT_CENTER, 80, SORT_TEXT},
                                {"规格", ui::LVCFMT_RIGHT, 60, SORT_TEXT},
                                {"基础金价（元/克）", ui::LVCFMT_RIGHT, p, SORT_REAL},
                                {"加工费（元/克）", ui::LVCFMT_RIGHT, p, SORT_REAL},
                                {"数量", ui::LVCFMT_RIGHT, 60, SORT_INT},
                                {"实物金费用（元）", ui::LVCFMT_RIGHT, p, SORT_REAL},
                                {"总加工费（元）", ui::LVCFMT_RIGHT, p, SORT_REAL},
                                {"总金额（元）", ui::LVCFMT_RIGHT, p, SORT_REAL},
                                {"交割重量（克）", ui::LVCFMT_RIGHT, width - 244 - 5 * p, SORT_INT},
                                {"", ui::LVCFMT_CENTER, 40, SORT_TEXT},
                                {"编号", ui::LVCFMT_CENTER, 0, SORT_TEXT},
                            });

    m_quantityEdit.ShowWindow(ui::SW_HIDE);
    // The quantity editor stays hidden until a quantity cell opens it, and it accepts values from
    // 0 to 9999.99.
    m_quantityEdit.SetRange(0, 9999.99);
    m_quantityColumn = QUANTITY_COLUMN;

    int row = 0;
    for (const deliverable_contract& contract : contracts) {
        const int at = m_contractList.InsertItem(row, "");
        // row advances only after a successful insert, so failed inserts leave no gaps between
        // rows.
        if (at < 0) {
            continue;
        }
        const std::string cells[] = {
            "",
            contract.time,
            contract.number,
            contract.weight,
            contract.lots,
            contract.open_rate,
            contract.margin,
            contract.interest,
            format_money(calc_floating_pl(contract.pair,
                                          std::strtod(contract.open_rate.c_str(), nullptr),
                                          std::atoi(contract.lots.c_str()), contract.side)),
            contract.pair,
            contract.lots,
            contract.side,
        };
        // The loop starts at column 1 because column 0 is the checkbox cell that InsertItem
        // already created empty.
        for (int column = 1; column < static_cast<int>(std::size(cells)); ++column) {
            m_contractList.SetItemText(at, column, cells[column]);
        }
        ++row;
    }

    m_pickerName = reply_text(base_info_reply, "THRXM");
    // Two versions of the picker's name are kept. The shown text goes to the label, and the form
    // taken by member_as_sent is the one the application sends.
    m_pickerNameAsSent = member_as_sent(base_info_reply, "THRXM");
    m_contact = reply_text(base_info_reply, "SJH");
    m_idType = reply_text(base_info_reply, "ZJLX");
    m_idNumber = reply_text(base_info_reply, "ZJH");
    // An element that is no record names no outlet: it is left out.
    for (const Json::Value* outlet : reply_records(outlets_reply).records) {
        // The box sorts its names (CBS_SORT), so index 0 is not the first record. Outlets are
        // therefore found by name, and with duplicate names the first record wins.
        m_outletBox.AddString(reply_text(*outlet, "THJGMC"));
    }
    write_texts();
    // SetCurSel sends no selection-change notification, so the outlet details are filled by
    // calling the handler directly. An empty box matches no outlet and changes nothing.
    m_outletBox.SetCurSel(0);
    OnSelChangeOutlet();

    // Both totals lines are written at once, starting from the untouched base funds.
    update_contract_totals();
    update_product_totals();

    return ui::TRUE;
}

// Stopping here as well as in the destructor means no batch writes to the list once the window is
// going.
void CBarterApplyDlg::OnDestroy() { stop_ticks(); }

double CBarterApplyDlg::calc_floating_pl(const std::string& code, double open_rate, int lots,
                                         const std::string& side) const {
    // The member version supplies the dialog's price source, which defaults to the live one.
    return ::calc_floating_pl(*prices, code, open_rate, lots, side);
}

void CBarterApplyDlg::write_texts() {
    if (m_textsShown) {
        // The contact edit is read back before UpdateData(FALSE), so the user's typing survives.
        // On the first call the edit is still empty, and reading it would wipe the reply's phone
        // number.
        GetDlgItemText(IDC_CONTACT, m_contact);
    }
    UpdateData(ui::FALSE);
    m_textsShown = true;
}

const Json::Value* CBarterApplyDlg::find_outlet(const std::string& name) const {
    // The search is linear and returns the first record with that name, or null when none matches.
    for (const Json::Value* outlet : reply_records(outlets_reply).records) {
        if (reply_text(*outlet, "THJGMC") == name) {
            return outlet;
        }
    }
    return nullptr;
}

void CBarterApplyDlg::OnSelChangeOutlet() {
    const Json::Value* outlet = find_outlet(m_outletBox.GetWindowText());
    if (outlet == nullptr) {
        return;
    }
    m_outletAddress = reply_text(*outlet, "THDZ");
    m_outletPhone = reply_text(*outlet, "ZXDH");
    write_texts();
}

// ---- contract totals

double CBarterApplyDlg::expected_funds() const {
    // Every read and write of the totals takes m_valueLock, and the tick thread and submit worker
    // may read them too.
    std::lock_guard lock(m_valueLock);
    return m_expectedFunds;
}

int CBarterApplyDlg::contract_weight() const {
    std::lock_guard lock(m_valueLock);
    return m_contractWeight;
}

void CBarterApplyDlg::update_contract_totals() {
    // Without a window there is no list to sum.
    if (GetSafeHwnd() == 0) {
        return;
    }
    double expected;
    {
        std::lock_guard lock(m_valueLock);
        expected = m_baseFunds;
    }
    // A base of zero or less falls back to the CNY available funds. For example, a base of 0 with
    // 5000 available and one ticked row with a margin of 1200 gives 6200.
    if (expected < 0.000001) {
        if (const auto cny = get_session_account_info().funds.find("CNY")) {
            expected = cny->available_funds;
        }
    }
    int weight = 0;
    const int rows = m_contractList.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        // A full recount over the ticked rows. OnItemChangedContracts instead adjusts the totals
        // one row at a time.
        if (m_contractList.GetCheck(row)) {
            weight += cell_int(m_contractList, row, 3);
            expected += cell_real(m_contractList, row, 6);
        }
    }
    {
        std::lock_guard lock(m_valueLock);
        m_contractWeight = weight;
        m_expectedFunds = expected;
    }
    show_contract_totals();
}

void CBarterApplyDlg::OnItemChangedContracts(ui::NMHDR* pNMHDR, ui::LRESULT* pResult) {
    *pResult = 0;
    const auto* change = reinterpret_cast<const ui::NMLISTVIEW*>(pNMHDR);
    // Only state changes of a real row are considered. Text and other changes are ignored.
    if ((change->uChanged & ui::LVIF_STATE) == 0 || change->iItem < 0) {
        return;
    }
    int sign = 0;
    // Only real tick flips count. Selection or focus changes keep the same image, and a new row's
    // first image set moves from no image, so both return early. For example, ticking a row of
    // weight 1000 and margin 2500.5 adds both values.
    if (is_unticked_image(change->uOldState) && is_ticked_image(change->uNewState)) {
        sign = 1;
    } else if (is_ticked_image(change->uOldState) && is_unticked_image(change->uNewState)) {
        sign = -1;
    } else {
        return;
    }
    // The controls are read into the members first, so the write-back in show_contract_totals
    // keeps what the user typed.
    UpdateData(ui::TRUE);
    const int weight = cell_int(m_contractList, change->iItem, 3);
    const double margin = cell_real(m_contractList, change->iItem, 6);
    {
        std::lock_guard lock(m_valueLock);
        m_contractWeight += sign * weight;
        m_expectedFunds += sign * margin;
    }
    show_contract_totals();
}

void CBarterApplyDlg::show_contract_totals() {
    int weight;
    double expected;
    {
        std::lock_guard lock(m_valueLock);
        weight = m_contractWeight;
        expected = m_expectedFunds;
    }
    // Funds the account panel cannot tell read "--", without a unit.
    m_contractTotalsText = "合约重量：" + std::to_string(weight) + "克" + "  预期可用资金：" +
                           format_money(expected) + (std::isfinite(expected) ? "元" : "");
    write_texts();
}

// ---- price ticks

void CBarterApplyDlg::update_price(const char* code, double sell, double buy, int decimals) {
    // Only the pair matters: the rows are valued at the product records' prices, so the
    // newest tick of a pair stands for the ones before it.
    if (code != nullptr) {
        // Called from any thread. The tick's prices are not stored, and a push refused after stop
        // is simply dropped.
        m_ticks.push({code, sell, buy, decimals});
    }
}

void CBarterApplyDlg::apply_price(const std::string& code) {
    // The window may already be gone when a batch runs on the tick thread.
    if (m_contractList.GetSafeHwnd() == 0) {
        return;
    }
    const std::string key = product_pair_key(code);
    const int rows = m_contractList.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        // Checked on every row, so a batch that began before stop_ticks ends early instead of
        // holding stop in its wait.
        if (m_ticksStopped) {
            return;
        }
        if (product_pair_key(m_contractList.GetItemText(row, 9)) != key) {
            continue;
        }
        // The P/L is recomputed from the open rate in column 5 and the hidden copies of lots and
        // side in columns 10 and 11.
        const double pl =
            calc_floating_pl(code, cell_real(m_contractList, row, 5),
                             cell_int(m_contractList, row, 10), m_contractList.GetItemText(row, 11));
        m_contractList.SetItemText(row, PL_COLUMN, format_money(pl));
    }
}

void CBarterApplyDlg::stop_ticks() {
    // The flag is set before the join, so a running batch leaves its row loop quickly.
    m_ticksStopped = true;
    m_ticks.stop();
}

// ---- submitting

bool CBarterApplyDlg::is_submitting() const { return is_thread_alive(&m_worker); }

void CBarterApplyDlg::OnSubmit() {
    const int rows = m_productGrid.GetItemCount();
    // Blank quantities read 0 too. The first such row gets the balloon and opens its editor, and
    // nothing is submitted.
    for (int row = 0; row < rows; ++row) {
        if (cell_int(m_productGrid, row, QUANTITY_COLUMN) != 0) {
            continue;
        }
        ui::CRect cell;
        m_productGrid.GetSubItemRect(row, QUANTITY_COLUMN, ui::LVIR_LABEL, cell);
        ui::CXBalloonMsg::Show("警告", QUANTITY_WANTED, m_productGrid.GetSafeHwnd(), GetSafeHwnd(),
                               ui::TTI_WARNING, 10, &cell, ui::TRUE);
        m_editRow = row;
        m_editColumn = QUANTITY_COLUMN;
        open_editor(false);
        return;
    }
    // The quantity check runs even during a submission. Only the send itself is refused while one
    // is running.
    if (is_submitting() || m_ending) {
        return;  // one submission at a time; none once the worker has decided the dialog ends
    }
    std::string readiness;
    if (!delivery_trade_gate(readiness)) {
        show_message({this, readiness, ui::MB_ICONINFORMATION});
        return;
    }
    // The handle of the previous, finished worker is released before m_worker is assigned a new
    // thread.
    m_worker.close();
    {
        std::lock_guard lock(m_dismissLock);
        // The flag is set before the thread exists, so a dismiss arriving in between is deferred
        // rather than closing the dialog under the worker.
        m_submitRuns = true;
    }
    // The application may change the bank's state: an ending session waits until its outcome
    // is told.
    const auto submitting = [this] {
        submit();
        bool dismissed = false;
        {
            std::lock_guard lock(m_dismissLock);
            m_submitRuns = false;
            dismissed = m_dismissed;
        }
        // A dismiss recorded during the submission ends the dialog as cancelled only now, after
        // submit has returned.
        if (dismissed) {
            PostMessage(WM_WORKER_DONE, static_cast<ui::WPARAM>(ui::IDCANCEL));
        }
    };
    m_worker = start_page_thread(*this, submitting, ui::worker_kind::road);
    // If no thread could be started, the flag is cleared so that dismissing works again.
    if (!m_worker.valid()) {
        std::lock_guard lock(m_dismissLock);
        m_submitRuns = false;
    }
}

bool CBarterApplyDlg::dismissed() {
    std::lock_guard lock(m_dismissLock);
    return m_dismissed;
}

void CBarterApplyDlg::OnDismiss() {
    {
        std::lock_guard lock(m_dismissLock);
        // While a submission runs, the dismiss is only noted. The worker's closing step acts on
        // it.
        if (m_submitRuns) {
            m_dismissed = true;
            return;
        }
    }
    ui::CDialog::OnDismiss();
}

void CBarterApplyDlg::submit() {
    const auto refuse = [this](const char* code) {
        // The refusal shows the catalogue text for the given code, and the dialog stays open for a
        // correction.
        show_message({this, error_text(code), ui::MB_ICONINFORMATION});
    };
    std::string contact;
    // The contact is read from the edit at send time, because m_contact may lag behind the user's
    // typing.
    GetDlgItemText(IDC_CONTACT, contact);
    const Json::Value* outlet = find_outlet(m_outletBox.GetWindowText());
    // An empty outlet number means no listed outlet matched the box's text.
    const std::string address_number = outlet != nullptr ? member_as_sent(*outlet, "DZBH") : "";

    contact = trimmed(contact);
    if (contact.empty()) {
        refuse("2610");
        return;
    }
    std::string contracts;
    const int contract_rows = m_contractList.GetItemCount();
    for (int row = 0; row < contract_rows; ++row) {
        if (m_contractList.GetCheck(row)) {
            contracts += m_contractList.GetItemText(row, 2) + "#";
        }
    }
    if (contracts.empty()) {
        refuse("2605");
        return;
    }
    // For example, ticked rows "A1" and "B2" give "A1#B2#", which becomes "A1#B2".
    contracts.pop_back();
    std::string products;
    const int product_rows = m_productGrid.GetItemCount();
    for (int row = 0; row < product_rows; ++row) {
        // Each product becomes "code,quantity#", for example "P01,2#P02,1#". The trailing "#" is
        // removed only after the confirmation.
        products += m_productGrid.GetItemText(row, CODE_COLUMN) + "," +
                    m_productGrid.GetItemText(row, QUANTITY_COLUMN) + "#";
    }
    if (products.empty()) {
        refuse("2606");
        return;
    }
    const std::string confirmation = "黄金实物交割信息\n交割重量：" +
                                     std::to_string(product_weight()) + "克" + "\n交割金额：" +
                                     format_money(product_amount()) + "元" +
                                     "\n\n是否确认以上实物交割交易？";
    // Asked to end meanwhile, the dialog asks nothing more and sends nothing.
    if (dismissed() ||
        show_message_plain({this, confirmation, ui::MB_OKCANCEL | ui::MB_ICONQUESTION}) !=
            ui::IDOK ||
        dismissed()) {
        return;
    }
    products.pop_back();
    if (!road_may_send(LOG_TITLE)) {
        // Nothing was sent: the dialog ends cancelled, and the frame tells the session's end or
        // asks its exit question.
        m_ending = true;
        PostMessage(WM_WORKER_DONE, static_cast<ui::WPARAM>(ui::IDCANCEL));
        return;
    }

    core_txn_sender& sender = get_core_txn_sender();
    Json::Value reply;
    wait_bracket waiting(this);
    const bool sent = sender.apply_delivery(contracts, products, base_price(), "0", "",
                                            m_pickerNameAsSent, contact, address_number, reply);
    // The wait bracket is closed before any message is shown.
    waiting.end();
    if (!sent) {
        const txn_error error = sender.get_last_txn_error();
        if (error.outcome_unknown) {
            // The application may have been accepted: it is never offered again as failed.
            m_ending = true;
        }
        log_operation(0, transport_failure_log(LOG_TITLE, error.text, "，请稍后查询！"));
        show_message({this, transport_failure_message("2607", error.text, "，请稍后查询！"),
                      ui::MB_ICONINFORMATION});
        if (error.outcome_unknown) {
            // The holdings show whether the contracts were handed in.
            PostMessage(WM_WORKER_DONE, static_cast<ui::WPARAM>(ui::IDCANCEL));
            requery_holdings();
        }
        return;
    }
    std::string info;
    if (!check_reply(reply, info)) {
        log_operation(0, std::string(LOG_TITLE) + "（" + info + "）");
        const std::string kind = reply_text(reply, "jsontype");
        // For these two reply kinds the dialog closes and the frame, when one exists, receives the
        // text through post_session_error. Any other refusal shows the escaped text and leaves the
        // dialog open.
        if (kind == "9999" || kind == "9998") {
            const auto frame = get_frame_trade_state();
            if (frame != nullptr) {
                PostMessage(ui::WM_CLOSE);
                if (frame->post_session_error) {
                    frame->post_session_error(info);
                }
            }
            return;
        }
        show_message({this, ui::html_escape(info), ui::MB_ICONINFORMATION});
        return;
    }
    log_operation(1, std::string(LOG_TITLE) + "（交割编号：" + reply_text(reply, "JGBH") +
                        "申请成功！）");
    // On success the dialog is hidden before the modal receipt is shown and ends only after the
    // receipt closes. WPARAM 0 ends the dialog with IDOK.
    m_ending = true;
    ShowWindow(ui::SW_HIDE);
    CBarterApplyRetDlg receipt(this);
    receipt.reply = reply;
    receipt.DoModal();
    PostMessage(WM_WORKER_DONE);
    requery_holdings();
}

void CBarterApplyDlg::requery_holdings() {
    // The bottom view, not this dialog, which may have ended meanwhile: while the view stands
    // its holdings page is asked, as the outcome may have changed them.
    if (CBottomView* bottom = g_bottom_view.load()) {
        // g_bottom_view is read once, so a null view just skips the requery.
        bottom->requery_holdings();
    }
}

ui::LRESULT CBarterApplyDlg::OnWorkerDone(ui::WPARAM result, ui::LPARAM) {
    // Any result other than IDCANCEL, including the 0 posted on success, ends the dialog with
    // IDOK.
    EndDialog(result == static_cast<ui::WPARAM>(ui::IDCANCEL) ? ui::IDCANCEL : ui::IDOK);
    return 1;
}

void CBarterApplyDlg::OnBnClickedAdd() {
    // Opens the product picker modally, owned by this dialog.
    CPdpDlg picker(this);
    picker.DoModal();
}
