/*
 * Shows a dialog that lists account movements, for today or for a chosen date range. OnQuery
 * checks the query gate and, in history mode, the dates. It then disables the controls and starts
 * a worker that runs query. The worker hands parsed rows back with WM_SHOW_MOVEMENTS, and its last
 * act is sending WM_QUERY_ENDED, which re-enables the controls. A reply whose jsontype is 9999 or
 * 9998 closes the dialog and passes the server's text to the frame, when there is one. Failures at
 * any step are shown as messages by the thread that meets them.
 */
#include "qrx_client/queries/pages/account_query_dlg.h"

#include <mutex>
#include <system_error>
#include <utility>

#include "platform/kits/html_drawer.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/queries/common/list_page.h"
#include "qrx_client/queries/common/query_checks.h"
#include "qrx_client/session/frame_trade_state.h"

namespace {

// Sent by the worker: wParam points to the rows that replace the list's.
constexpr ui::UINT WM_SHOW_MOVEMENTS = ui::WM_USER + 172;
// Sent by the worker when it ends: the controls take input again. A dialog already closed by
// a session end gets nothing.
constexpr ui::UINT WM_QUERY_ENDED = ui::WM_USER + 173;

// Shown when the worker thread cannot be created.
const char* const NO_QUERY_WORKER_TEXT = "无法启动查询，请稍后再试！";
// JSON keys in the order of list columns 0 to 4.
const char* const MOVEMENT_KEYS[] = {"BZ", "CHBZ", "JYJE", "JYZL", "ZHJYSJ"};

void register_account_query_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD picker = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {dlg_account_query::IDD,
             "账户流水查询",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             404,
             289,
             "宋体",
             9,
             {
                 {"Static", -1, "时间类别", 8, 10, 34, 10, label},
                 {"ComboBox", dlg_account_query::IDC_MODE, "", 44, 8, 50, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST},
                 {"Static", dlg_account_query::IDC_BEGIN_LABEL, "起始日期", 104, 10, 34, 10, label},
                 {"SysDateTimePick32", dlg_account_query::IDC_BEGIN_DATE, "", 140, 8, 70, 13,
                  picker},
                 {"Static", dlg_account_query::IDC_END_LABEL, "截止日期", 218, 10, 34, 10, label},
                 {"SysDateTimePick32", dlg_account_query::IDC_END_DATE, "", 254, 8, 70, 13, picker},
                 {"Button", dlg_account_query::IDC_QUERY, "查询", 334, 7, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP},
                 {"SysListView32", dlg_account_query::IDC_LIST, "", 8, 28, 388, 253,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::LVS_REPORT},
             }});
    });
}


// "0503" with the reason and the closing mark, as a transport failure or an unreadable reply
// is shown.
std::string query_failed_text(const std::string& reason) {
    return error_text("0503") + ui::html_escape(reason) + "。";
}

}  // namespace

BEGIN_MESSAGE_MAP(dlg_account_query, ui::CDialog)
ON_CBN_SELCHANGE(IDC_MODE, &dlg_account_query::OnModeChange)
ON_BN_CLICKED(IDC_QUERY, &dlg_account_query::OnQuery)
ON_MESSAGE(WM_SHOW_MOVEMENTS, &dlg_account_query::OnShowMovements)
ON_MESSAGE(WM_QUERY_ENDED, &dlg_account_query::OnQueryEnded)
END_MESSAGE_MAP()

dlg_account_query::dlg_account_query(ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent), m_begin(std::time(nullptr)), m_end(m_begin) {
    // Must run before the dialog is created from IDD.
    register_account_query_dlg_template();
}

dlg_account_query::~dlg_account_query() {
    // The worker may still be returning after its last message; it uses this object.
    if (ui::is_ui_thread()) {
        // Bounded by 120000 here and again for the handle, so a worker that has not returned
        // cannot hold the destructor forever.
        ui::wait_serving([this] { return !is_working(); }, 120000);
    }
    m_worker.wait(120000);
}

bool dlg_account_query::is_working() const { return is_thread_alive(&m_worker); }

void dlg_account_query::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_LIST, m_list);
    ui::DDX_DateTimeCtrl(pDX, IDC_BEGIN_DATE, m_begin);
    ui::DDX_DateTimeCtrl(pDX, IDC_END_DATE, m_end);
    ui::DDX_Control(pDX, IDC_MODE, m_modeBox);
}

ui::BOOL dlg_account_query::OnInitDialog() {
    // The maximum row count, sent as text with every query.
    m_amount = std::to_string(max_movements);
    // Yesterday back to the configured number of days before it, at the current time of day.
    m_end = std::time(nullptr) - seconds_a_day;
    // query_days is parsed with atoi, so a non-numeric value gives 0 and begin equals end. For
    // example, "30" puts begin 30 days before end.
    m_begin = m_end - std::atoi(get_cfg_mgr().values()->query_days.c_str()) * seconds_a_day;
    // The dates are set first so the data exchange run from the base class puts them into the
    // pickers.
    ui::CDialog::OnInitDialog();
    m_list.ModifyStyle(0, ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT |
                            ui::LVS_EX_HEADERDRAGDROP | ui::LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, "币种", ui::LVCFMT_LEFT, 50);
    m_list.InsertColumn(1, "汇钞标志", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, "交易金额", ui::LVCFMT_RIGHT, 100);
    m_list.InsertColumn(3, "交易种类", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(4, "交易时间", ui::LVCFMT_LEFT, 150);
    UpdateData(ui::FALSE);
    m_modeBox.AddString("当日");
    m_modeBox.AddString("历史");
    m_modeBox.SetCurSel(0);
    // Applies the 当日 layout: date pickers hidden and the query button moved next to the mode box.
    OnModeChange();
    CenterWindow();
    return ui::TRUE;
}

void dlg_account_query::OnModeChange() {
    // Index 1 is 历史; any other index, including -1, means today.
    m_mode = m_modeBox.GetCurSel() == 1 ? 1 : 0;
    const bool history = m_mode == 1;
    for (int id : {IDC_BEGIN_LABEL, IDC_END_LABEL, IDC_BEGIN_DATE, IDC_END_DATE}) {
        GetDlgItem(id)->ShowWindow(history ? ui::SW_SHOW : ui::SW_HIDE);
    }
    ui::CRect anchor;
    GetDlgItem(history ? IDC_END_DATE : IDC_MODE)->GetWindowRect(&anchor);
    ScreenToClient(&anchor);
    ui::CWnd* button = GetDlgItem(IDC_QUERY);
    ui::CRect place;
    button->GetWindowRect(&place);
    ScreenToClient(&place);
    // The button goes 10 units right of the rightmost visible control and keeps its own top, width
    // and height.
    button->MoveWindow(anchor.right + 10, place.top, place.Width(), place.Height());
}

void dlg_account_query::enable_controls(bool enable) {
    for (int id : {IDC_MODE, IDC_BEGIN_DATE, IDC_END_DATE, IDC_QUERY}) {
        GetDlgItem(id)->EnableWindow(enable ? ui::TRUE : ui::FALSE);
    }
}

// Runs on the user-interface thread, because the worker uses SendMessage to get here.
ui::LRESULT dlg_account_query::OnQueryEnded(ui::WPARAM, ui::LPARAM) {
    enable_controls(true);
    return 0;
}

void dlg_account_query::OnQuery() {
    // A click while the worker is alive is ignored.
    if (is_working()) {
        return;
    }
    enable_controls(false);
    std::string readiness;
    if (!pass_query_gate(readiness)) {
        // A gate refusal with empty text re-enables the controls without any message.
        if (!readiness.empty()) {
            show_message({this, readiness, ui::MB_ICONINFORMATION});
        }
        enable_controls(true);
        return;
    }
    // Reads the pickers into m_begin and m_end before they are checked and copied.
    UpdateData(ui::TRUE);
    m_mode = m_modeBox.GetCurSel() == 1 ? 1 : 0;
    if (m_mode == 1 && !dates_accepted()) {
        enable_controls(true);
        return;
    }
    // The controls stay disabled until the worker ends, so a second click sends nothing.
    const std::time_t begin = m_begin;
    // The worker gets copies, so later changes to the members on this thread cannot reach the
    // running query.
    const std::time_t end = m_end;
    const bool today = m_mode == 0;
    m_worker.close();
    std::error_code error;
    m_worker = platform::create_thread(
        [this, tie = workers(), begin, end, today] {
            const ui::bound_worker bound(tie);
            try {
                query(begin, end, today);
            } catch (...) {
                // The worker reports its own failures; nothing may leave the thread.
            }
            // Sent after the try block, so even a thrown exception ends with the controls enabled
            // again.
            SendMessage(WM_QUERY_ENDED);
            return 0u;
        },
        platform::thread_priority::unchanged, error);
    // When no thread starts, no WM_QUERY_ENDED will come, so the controls are re-enabled here.
    if (!m_worker.valid()) {
        show_message({this, NO_QUERY_WORKER_TEXT, ui::MB_ICONINFORMATION});
        enable_controls(true);
    }
}

bool dlg_account_query::dates_accepted() {
    // date_range_refusal gives an empty string when the range is accepted; otherwise its text is
    // shown, and the query does not run.
    const std::string refusal = date_range_refusal(m_begin, m_end, "0501", "0502");
    if (refusal.empty()) {
        return true;
    }
    show_message({this, refusal, ui::MB_ICONINFORMATION});
    return false;
}

// One unreadable record rejects the whole reply, and rows may then hold the records read before
// it. Each row gets exactly five cells, in MOVEMENT_KEYS order.
bool dlg_account_query::read_movements(const Json::Value& array, std::vector<movement>& rows) {
    const list_records list = records_of_list(array);
    if (!array.isArray() || list.unreadable) {
        return false;
    }
    for (const Json::Value* record : list.records) {
        movement row;
        for (const char* key : MOVEMENT_KEYS) {
            std::string cell;
            if (!json_member_text(*record, key, cell)) {
                return false;
            }
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    return true;
}

void dlg_account_query::query(std::time_t begin, std::time_t end, bool today) {
    wait_bracket waiting(this);
    core_txn_sender& sender = get_core_txn_sender();
    Json::Value reply;
    // The last argument selects today's movements ("Y") or the date range ("N"); m_amount caps the
    // rows.
    const bool sent = sender.query_transfer_history(query_date_text(begin), query_date_text(end),
                                                    "0", m_amount, today ? "Y" : "N", reply);
    // The indicator ends before any message box can appear.
    waiting.end();
    if (!sent) {
        show_message(
            {this, query_failed_text(sender.get_last_txn_error().text), ui::MB_ICONINFORMATION});
        return;
    }
    std::string message;
    if (!check_reply(reply, message)) {
        std::string kind;
        json_member_text(reply, "jsontype", kind);
        const std::shared_ptr<const frame_trade_state> frame = get_frame_trade_state();
        // PostMessage lets the worker go on without waiting for the close. The server text then
        // goes to the frame's handler when one is set. Without a frame state, the text is shown as
        // an ordinary message.
        if ((kind == "9999" || kind == "9998") && frame != nullptr) {
            PostMessage(ui::WM_CLOSE);
            if (frame->post_session_error) {
                frame->post_session_error(message);
            }
            return;
        }
        show_message({this, ui::html_escape(message), ui::MB_ICONINFORMATION});
        return;
    }
    // A reply without "array" changes nothing and shows nothing.
    if (!reply.isMember("array")) {
        return;
    }
    std::vector<movement> rows;
    if (!read_movements(reply["array"], rows)) {
        show_message({this, query_failed_text(REPLY_UNREADABLE_TEXT), ui::MB_ICONINFORMATION});
        return;
    }
    // SendMessage returns only after OnShowMovements has copied the rows, so the pointer to this
    // local vector stays valid.
    SendMessage(WM_SHOW_MOVEMENTS, reinterpret_cast<ui::WPARAM>(&rows));
}

ui::LRESULT dlg_account_query::OnShowMovements(ui::WPARAM wParam, ui::LPARAM) {
    const auto& rows = *reinterpret_cast<const std::vector<movement>*>(wParam);
    // Redraw is off while the list is refilled and turned back on afterwards. Column 0 is written
    // by InsertItem and again by the loop.
    m_list.SetRedraw(ui::FALSE);
    m_list.DeleteAllItems();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        m_list.InsertItem(i, rows[i][0]);
        for (int column = 0; column < static_cast<int>(rows[i].size()); ++column) {
            m_list.SetItemText(i, column, rows[i][column]);
        }
    }
    m_list.SetRedraw(ui::TRUE);
    m_list.Invalidate();
    return 0;
}

void run_account_query() {
    // Runs without a parent; the destructor at the end of this scope waits for any worker still
    // returning.
    dlg_account_query dialog(nullptr);
    dialog.DoModal();
}
