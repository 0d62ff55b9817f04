/*
 * Runs the personal transfer dialog, which moves funds into or out of the trade account for the
 * RMB or US-dollar product and shows the session's fund record. A transfer button checks the gate
 * and fields on the UI thread, asks for confirmation (twice for a transfer out) and hands amount,
 * password, direction and currency to a worker thread. The worker checks the gate again, encrypts
 * and signs, sends, refreshes the funds and reports the outcome. The busy flag and
 * m_close_when_done link the two threads: closing is refused mid-transfer, and the dialog ends
 * itself after an unknown outcome or a session end.
 */
#include "qrx_client/settings/dlg_transfer.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include <json/value.h>

#include "platform/base/zeroing_buffer.h"
#include "platform/kits/html_drawer.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/base64_codec.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/busy_controls.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/frame_trade_state.h"
#include "qrx_client/session/sign_with_certificate.h"
#include "qrx_client/session/window_messages.h"

namespace {

// The normal caption; send shows WORKING_TITLE while it works and then restores this one.
const char* const TITLE = "个人客户转账";
const char* const WORKING_TITLE = "个人客户转账 交易进行中，请稍等...";
const char* const TRANSFER_ENCRYPT_FAILED_TEXT = "密码加密失败，转账未发送，请重新登录后再试！";
const char* const NO_TRANSFER_WORKER_TEXT = "无法启动转账，请稍后再试！";
const char* const RISK_TEXT =
    "1、请确认转出交易资金金额在可转钞（汇）范围。\r\n"
    "2、您实际可转钞（汇）余额以您正式提交转账申请时系统计算为准。持仓合约浮动盈亏的变动，可能导致"
    "\r\n您提交的转账金额超过实际可转余额。";
// Fills every figure the selected currency's fund record cannot supply.
const char* const NO_FIGURE = "--";
// send compares the cash-exchange combo's text with this one: a match gives flag "C", any other
// text gives "K".
const char* const CASH = "钞";
// Both the password field's limit and check_fields' minimum length, so only six-character
// passwords get through.
const int PASSWORD_LENGTH = 6;

// Three group boxes: account figures whose labels and values refresh_account_display rewrites, the
// transfer form, and the fixed risk notice.
void register_dlg_transfer_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD figure = ui::WS_VISIBLE | ui::SS_LEFT;
        const ui::DWORD group = ui::WS_VISIBLE | ui::BS_GROUPBOX;
        const ui::DWORD list = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST;
        const ui::DWORD field =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {dlg_transfer::IDD,
             TITLE,
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             330,
             262,
             "宋体",
             9,
             {
                 {"Button", 0, "账户信息", 7, 5, 316, 80, group},
                 {"Static", 0, "客户号：", 12, 20, 70, 10, label},
                 {"Static", dlg_transfer::IDC_CUSTOMER_NO, "", 84, 20, 75, 10, figure},
                 {"Static", 0, "禾悦宝客户号：", 162, 20, 80, 10, label},
                 {"Static", dlg_transfer::IDC_FUND_CUSTOMER_NO, "", 244, 20, 75, 10, figure},
                 {"Static", 0, "结算币种：", 12, 36, 70, 10, label},
                 {"Static", dlg_transfer::IDC_CURRENCY, "", 84, 36, 75, 10, figure},
                 {"Static", dlg_transfer::IDC_STATUS_LABEL, "钞户状态：", 162, 36, 80, 10, label},
                 {"Static", dlg_transfer::IDC_STATUS, "", 244, 36, 75, 10, figure},
                 {"Static", dlg_transfer::IDC_BALANCE_LABEL, "交易账户余额(现钞)：", 2, 52, 80, 10,
                  label},
                 {"Static", dlg_transfer::IDC_BALANCE, "", 84, 52, 75, 10, figure},
                 {"Static", dlg_transfer::IDC_TRANSFERABLE_LABEL, "当前可转余额：", 162, 52, 80, 10,
                  label},
                 {"Static", dlg_transfer::IDC_TRANSFERABLE, "", 244, 52, 75, 10, figure},
                 {"Static", 0, "未入账展期利息：", 2, 68, 80, 10, label},
                 {"Static", dlg_transfer::IDC_INTEREST, "", 84, 68, 75, 10, figure},

                 {"Button", 0, "账户资金转账", 7, 90, 316, 90, group},
                 {"Static", 0, "产品类型：", 12, 106, 70, 10, label},
                 {"ComboBox", dlg_transfer::IDC_PRODUCT, "", 84, 104, 75, 13, list},
                 {"Static", 0, "钞汇标志：", 162, 106, 80, 10, label},
                 {"ComboBox", dlg_transfer::IDC_CASH_EXCHANGE, "", 244, 104, 70, 13, list},
                 {"Static", 0, "转账金额：", 12, 124, 70, 10, label},
                 {"Edit", dlg_transfer::IDC_AMOUNT, "", 84, 122, 75, 13, field},
                 {"Static", 0, "结算账户密码：", 162, 124, 80, 10, label},
                 {"Edit", dlg_transfer::IDC_PASSWORD, "", 244, 122, 70, 13,
                  field | ui::ES_PASSWORD},
                 {"Button", dlg_transfer::IDC_TRANSFER_IN, "转入交易资金", 84, 150, 70, 16, button},
                 {"Button", dlg_transfer::IDC_TRANSFER_OUT, "转出交易资金", 176, 150, 70, 16,
                  button},

                 {"Button", 0, "风险提示", 7, 185, 316, 70, group},
                 {"Static", 0, RISK_TEXT, 14, 198, 302, 52, figure},
             }});
    });
}


// The catalogue text with each "%s" in turn replaced by the next value; values are never read
// as formats.
std::string filled(const char* code, std::initializer_list<std::string> values) {
    std::string text = error_text(code);
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, 2, value);
        // The search resumes after the inserted value, so a value containing "%s" is left intact.
        // Values beyond the placeholders are dropped and unmatched placeholders remain: "%s/%s"
        // with {"钞", "100.00"} gives "钞/100.00".
        from = at + value.size();
    }
    return text;
}

}  // namespace

// A selection change in either combo redraws the account figures; WM_CLOSE goes to OnClose.
BEGIN_MESSAGE_MAP(dlg_transfer, ui::CDialog)
ON_BN_CLICKED(IDC_TRANSFER_IN, &dlg_transfer::OnTransferIn)
ON_BN_CLICKED(IDC_TRANSFER_OUT, &dlg_transfer::OnTransferOut)
ON_CBN_SELCHANGE(IDC_PRODUCT, &dlg_transfer::refresh_account_display)
ON_CBN_SELCHANGE(IDC_CASH_EXCHANGE, &dlg_transfer::refresh_account_display)
ON_WM_CLOSE()
END_MESSAGE_MAP()

dlg_transfer::dlg_transfer(ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent), modulus(get_server_rsa_modulus()) {
    // The modulus is read once here, so every transfer from this dialog encrypts with the value
    // current when it opened.
    register_dlg_transfer_template();
}

dlg_transfer::~dlg_transfer() {
    // The worker may still be returning after its last message; it uses this object, however
    // long the message stays open.
    if (ui::is_ui_thread()) {
        ui::wait_serving([this] { return !is_working(); }, -1);
    }
    // The join runs on any thread; on the UI thread the wait above has already seen the worker
    // end.
    m_worker.wait(-1);
}

bool dlg_transfer::is_working() const { return is_thread_alive(&m_worker); }

void dlg_transfer::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_CASH_EXCHANGE, m_cashExchange);
    ui::DDX_Control(pDX, IDC_AMOUNT, m_amount);
    ui::DDX_Control(pDX, IDC_PRODUCT, m_product);
    ui::DDX_Control(pDX, IDC_PASSWORD, m_password);
}

ui::BOOL dlg_transfer::OnInitDialog() {
    // Cleared first because refresh_account_display, reached from here, enables the cash-exchange
    // combo only when not busy.
    busy = false;
    ui::CDialog::OnInitDialog();
    // The order sets the indices tested elsewhere: product 1 is 美元产品 and cash-exchange 1 is 汇.
    m_product.AddString("人民币产品");
    m_product.AddString("美元产品");
    m_cashExchange.AddString("钞");
    m_cashExchange.AddString("汇");
    m_product.SetCurSel(0);
    m_cashExchange.SetCurSel(0);
    refresh_account_display();
    m_password.LimitText(PASSWORD_LENGTH);
    // Amounts from 0 to 99999999999.99 with two decimals; check_fields still refuses 0.
    m_amount.SetRange(0, 99999999999.99);
    m_amount.SetIntegerOnly(ui::FALSE);
    m_amount.SetDecimalPlaces(2);
    CenterWindow();
    return ui::TRUE;
}

ui::BOOL dlg_transfer::PreTranslateMessage(ui::MSG* pMsg) {
    // A guard kept from the field's first design; the field's own limit is lower.
    if (pMsg->message == ui::WM_CHAR && pMsg->hwnd == m_password.GetSafeHwnd() &&
        pMsg->wParam != ui::VK_BACK && m_password.GetWindowTextLength() > 7) {
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

bool dlg_transfer::usd_selected() {
    // Reads the combo through call_on_ui, so the worker may call this too.
    return ui::call_on_ui([this] { return m_product.GetCurSel() == 1; }, false);
}

void dlg_transfer::refresh_account_display() {
    const session_account_info& session = get_session_account_info();
    SetDlgItemText(IDC_CUSTOMER_NO, session.customer_no);
    for (int id : {IDC_FUND_CUSTOMER_NO, IDC_CURRENCY, IDC_STATUS, IDC_BALANCE, IDC_TRANSFERABLE,
                   IDC_INTEREST}) {
        // Every figure starts as "--", so a currency without a fund record shows dashes while the
        // customer number is still filled.
        SetDlgItemText(id, NO_FIGURE);
    }
    const bool usd = m_product.GetCurSel() == 1;
    // The RMB product always shows cash figures; exchange figures need USD with 汇 selected.
    const bool exchange = usd && m_cashExchange.GetCurSel() == 1;
    SetDlgItemText(IDC_STATUS_LABEL, exchange ? "汇户状态：" : "钞户状态：");
    SetDlgItemText(IDC_BALANCE_LABEL, exchange ? "交易账户余额(现汇)：" : "交易账户余额(现钞)：");
    m_cashExchange.EnableWindow(usd && !busy ? ui::TRUE : ui::FALSE);
    const std::optional<account_fund_record> record = session.funds.find(usd ? "USD" : "CNY");
    if (!record) {
        return;
    }
    // Any RMB record puts the combo back on 钞, which send turns into flag "C".
    if (!usd) {
        m_cashExchange.SetCurSel(0);
    }
    SetDlgItemText(IDC_FUND_CUSTOMER_NO, session.customer_no);
    SetDlgItemText(IDC_CURRENCY, usd ? "USD" : "CNY");
    SetDlgItemText(IDC_STATUS, exchange ? record->exchange_status : record->cash_status);
    // The 汇 balance and transferable amount are used only in exchange mode; unposted interest has
    // one value for both.
    SetDlgItemText(IDC_BALANCE, format_money(exchange ? record->exchange_balance : record->cash_balance));
    SetDlgItemText(IDC_TRANSFERABLE,
                   format_money(exchange ? record->exchange_transferable : record->cash_transferable));
    SetDlgItemText(IDC_INTEREST, format_money(record->unposted_interest));
}

void dlg_transfer::enable_controls(bool enable) {
    // busy is true exactly while the form is off, and OnClose refuses to close while it is set.
    busy = !enable;
    const ui::BOOL state = enable ? ui::TRUE : ui::FALSE;
    for (int id : {IDC_TRANSFER_IN, IDC_TRANSFER_OUT, IDC_PRODUCT, IDC_AMOUNT, IDC_PASSWORD}) {
        GetDlgItem(id)->EnableWindow(state);
    }
    // The cash-exchange combo comes back only for USD, as in refresh_account_display.
    GetDlgItem(IDC_CASH_EXCHANGE)->EnableWindow(enable && usd_selected() ? ui::TRUE : ui::FALSE);
}

bool dlg_transfer::pass_gate() {
    CMainFrame* frame = g_main_frame;
    if (frame != nullptr && frame->is_trade_online()) {
        return true;
    }
    // why is handed to check_trade_ready and whatever it holds afterwards is shown; with no frame,
    // this generic text is shown.
    std::string why = "系统异常信息";
    if (frame != nullptr) {
        frame->check_trade_ready(why);
    }
    show_message({this, why, ui::MB_ICONINFORMATION});
    return false;
}

bool dlg_transfer::ask(const std::string& question) {
    // Any answer but Yes counts as a refusal.
    return show_message({this, question, ui::MB_YESNO | ui::MB_ICONQUESTION}) == ui::IDYES;
}

bool dlg_transfer::check_fields(std::string& amount, std::string& password) {
    if (!pass_gate()) {
        return false;
    }
    // The form is off while the fields are read. A refusal turns it back on here; after a success
    // the caller does so once the question is built.
    enable_controls(false);
    const std::string typed = trimmed(m_amount.GetWindowText());
    const double value = std::strtod(typed.c_str(), nullptr);
    const char* refused = nullptr;
    password = m_password.GetWindowText();
    // !(value > 0) also refuses text strtod reads as 0, a negative number or NaN, such as "abc" or
    // "-5".
    if (typed.empty() || !(value > 0)) {
        refused = "1901";
    } else if (password.empty()) {
        refused = "1902";
    } else if (password.size() < PASSWORD_LENGTH) {
        refused = "1903";
    }
    if (refused != nullptr) {
        // A refused password is wiped here; after a success the caller owns it and wipes it.
        platform::wipe_bytes(password.data(), password.size());
        show_message({this, error_text(refused), ui::MB_ICONINFORMATION});
        enable_controls(true);
        return false;
    }
    format_price(amount, value, 2);
    // The formatted amount is both sent and quoted in the questions, and it is written back so the
    // field shows exactly what is asked about.
    m_amount.SetWindowText(amount);
    return true;
}

void dlg_transfer::OnTransferIn() {
    std::string amount, password;
    if (!check_fields(amount, password)) {
        return;
    }
    const bool usd = usd_selected();
    const std::string question =
        usd ? filled("1904", {m_cashExchange.GetWindowText(), amount}) : filled("1905", {amount});
    // The form stays on while the question is open; start_worker turns it off again after Yes.
    enable_controls(true);
    if (ask(question)) {
        // Type "1" is a transfer in; the password moves into the worker's parameters only after
        // Yes.
        start_worker({"1", amount, std::move(password), usd ? "USD" : "CNY"});
    }
    // Runs whether or not the password was handed on; the worker wipes its own copy.
    platform::wipe_bytes(password.data(), password.size());
}

void dlg_transfer::OnTransferOut() {
    std::string amount, password;
    if (!check_fields(amount, password)) {
        return;
    }
    const bool usd = usd_selected();
    const std::string question =
        usd ? filled("1906", {m_cashExchange.GetWindowText(), amount}) : filled("1908", {amount});
    enable_controls(true);
    // A transfer out needs two Yes answers; && skips the second question after a No.
    if (ask(question) && ask(filled(usd ? "1907" : "1909", {amount}))) {
        start_worker({"2", amount, std::move(password), usd ? "USD" : "CNY"});
    }
    platform::wipe_bytes(password.data(), password.size());
}

void dlg_transfer::start_worker(transfer_params params) {
    // No second transfer starts while one runs; these params are dropped.
    if (is_working()) {
        return;
    }
    // The form is off from the confirmed question on: no press between this step and the
    // worker's first finds the buttons enabled and asks for the same transfer again.
    enable_controls(false);
    // Releases the handle of any earlier, finished worker before it is replaced.
    m_worker.close();
    std::error_code error;
    m_worker = platform::create_thread(
        // Started once the transfer is confirmed: an ending session lets its outcome be told
        // first.
        [this, started = ui::worker_start(workers(), ui::worker_kind::road),
         params = std::move(params)]() mutable {
            const ui::bound_worker bound(started);
            try {
                run_transfer(params);
            } catch (...) {
                // The worker reports its own failures; nothing may leave the thread.
            }
            // The worker's password copy is wiped on every way out of run_transfer, exceptions
            // included.
            platform::wipe_bytes(params.password.data(), params.password.size());
            return 1u;
        },
        platform::thread_priority::unchanged, error);
    // No thread started, so nothing was sent: the form comes back and the user is told.
    if (!m_worker.valid()) {
        enable_controls(true);
        show_message({this, NO_TRANSFER_WORKER_TEXT, ui::MB_ICONINFORMATION});
    }
}

void dlg_transfer::OnOK() {
    // Enter in a field starts nothing: the transfer buttons do.
}

// Escape follows the close box's path, so it is refused during a transfer too.
void dlg_transfer::OnCancel() { OnClose(); }

void dlg_transfer::OnClose() {
    if (m_close_when_done) {
        // The worker ended the dialog (a session end, an unknown outcome): it is returning.
        ui::wait_serving([this] { return !is_working(); }, -1);
        EndDialog(ui::IDCANCEL);
        return;
    }
    // Text 1912 is shown and the dialog stays while the form is off or a worker thread is still
    // alive.
    if (busy || is_working()) {
        show_message({this, error_text("1912"), ui::MB_ICONINFORMATION});
        return;
    }
    EndDialog(ui::IDCANCEL);
}

// ---- the worker ----

void dlg_transfer::run_transfer(const transfer_params& params) {
    // A transfer that is not sent gives the form back on every way out; once it is sent, the
    // exchange decides whether the form comes back.
    bool sending = false;
    // The callback ignores every call once sending is true, so after send is reached only send's
    // own busy_controls decides whether the form comes back.
    busy_controls preparing(busy, [this, &sending](bool enable) {
        if (!sending) {
            enable_controls(enable);
        }
    });
    // Checked again because the questions may have stayed open while the session changed.
    if (!pass_gate()) {
        return;
    }
    std::string cipher, reason;
    // On failure nothing is sent, and the message tells the user to log in again.
    if (!encrypt_password_field(crypt_mode, modulus, params.password, "", cipher, reason)) {
        show_message({this, TRANSFER_ENCRYPT_FAILED_TEXT, ui::MB_ICONINFORMATION});
        return;
    }
    std::string accountIdE;
    // sign_request shows its own message on failure.
    if (!sign_request(params.amount, accountIdE)) {
        return;
    }
    // Set just before sending, so preparing's later callbacks leave the controls alone.
    sending = true;
    send(params, accountIdE, cipher);
}

bool dlg_transfer::sign_request(const std::string& amount, std::string& accountIdE) {
    const session_account_info& session = get_session_account_info();
    // Only MODE_1 and MODE_3 sign; any other mode succeeds with accountIdE left empty.
    if (session.verify_mode != MODE_1 && session.verify_mode != MODE_3) {
        return true;
    }
    std::string selector = session.cert_selector;
    try {
        // The signed text is the customer number directly followed by the formatted amount: "C01"
        // and "100.00" give "C01100.00".
        const std::string signature = sign_with_certificate(session.customer_no + amount, selector);
        accountIdE = base64_encode(signature.data(), static_cast<int>(signature.size()));
        return true;
    } catch (const std::string& error) {
        const std::string description = trimmed(error);
        show_message({this,
                      prefixed_text_with("1914", description.empty()
                                                     ? get_error_message().GetText("1913", false)
                                                     : ui::html_escape(description)),
                      ui::MB_ICONINFORMATION});
    } catch (...) {
        // Any other exception shows 1913 alone; both failure paths return false, so run_transfer
        // sends nothing.
        show_message({this, error_text("1913"), ui::MB_ICONINFORMATION});
    }
    return false;
}

void dlg_transfer::send(const transfer_params& params, const std::string& accountIdE,
                        const std::string& password_cipher) {
    wait_bracket waiting(this);
    bool keep_disabled = false;
    // The caption shows WORKING_TITLE while working; keep_disabled stops the end of working from
    // turning the form back on.
    busy_controls working(busy, [this, &keep_disabled](bool enable) {
        SetWindowText(enable ? TITLE : WORKING_TITLE);
        enable_controls(enable && !keep_disabled);
    });
    if (!road_may_send(TITLE)) {
        // Nothing was sent: the dialog ends cancelled with its form off, and the frame tells
        // the session's end or asks its exit question. Nothing touches the dialog once its
        // close is posted.
        keep_disabled = true;
        working.end();
        waiting.end();
        m_close_when_done = true;
        PostMessage(ui::WM_CLOSE);
        return;
    }

    const std::string flag = m_cashExchange.GetWindowText() == CASH ? "C" : "K";
    core_txn_sender& sender = get_core_txn_sender();
    Json::Value reply;
    const bool ok = sender.transfer_funds(accountIdE, params.currency, flag, params.amount,
                                          password_cipher, params.type, reply);
    // Read before the funds refresh, whose own exchange on this thread replaces the record.
    const txn_error error = ok ? txn_error{} : sender.get_last_txn_error();
    // A transfer that may have been carried out is never offered again: the dialog ends
    // after its message, and the refreshed account panels show whether it happened. Both are
    // decided before anything below can fail, so no way out turns the controls on again or
    // leaves the dialog refusing to close.
    keep_disabled = error.outcome_unknown;
    m_close_when_done = error.outcome_unknown;

    // Funds are refreshed whatever the outcome, so the account panels show whether the money
    // moved.
    if (CMainFrame* frame = g_main_frame) {
        frame->refresh_account_funds();
    }
    // Both fields are cleared after every sent transfer, successful or not.
    m_password.SetWindowText("");
    m_amount.SetWindowText("");
    // Ended before any message below, so the caption and form are restored before the user reads
    // the outcome.
    working.end();
    waiting.end();

    const bool usd = params.currency == "USD";
    // A USD 钞 transfer in of 100.00 reads "美元产品钞账户转入100.00美元"; an RMB transfer out reads
    // "人民币产品转出100.00元".
    const std::string what =
        std::string(usd ? (flag == "C" ? "美元产品钞账户" : "美元产品汇账户") : "人民币产品") +
        (params.type == "1" ? "转入" : "转出") + params.amount + (usd ? "美元" : "元");
    // The log line keeps the server's raw error text; only the message box gets the escaped text.
    if (!ok) {
        log_operation(0, what + error.text + "，请稍后查询！");
        show_message({this, error_text("1911") + ui::html_escape(error.text) + "，请稍后查询！",
                      ui::MB_ICONINFORMATION});
        if (error.outcome_unknown) {
            // Posted after the message box returns, so the dialog ends once the user has read it.
            PostMessage(ui::WM_CLOSE);
        }
        return;
    }
    std::string info;
    // On success the dialog stays open, and its figures are redrawn on the UI thread from the
    // refreshed funds.
    if (check_reply(reply, info)) {
        ui::call_on_ui(
            [this] {
                refresh_account_display();
                return 0;
            },
            0);
        log_operation(1, what + "成功！");
        show_message({this, error_text("1910"), ui::MB_ICONINFORMATION});
        return;
    }
    std::string kind;
    json_member_text(reply, "jsontype", kind);
    // Reply types 9999 and 9998 end the dialog instead of showing info here.
    if (kind == "9999" || kind == "9998") {
        m_close_when_done = true;
        PostMessage(ui::WM_CLOSE);
        // Without a frame only the dialog closes. With one, the heap string travels with the
        // posted message, and delete_wparam<std::string> is given to free it.
        if (CMainFrame* frame = g_main_frame) {
            // The frame shows the text once and restarts the login.
            ui::PostMessage(frame->GetSafeHwnd(), WM_SESSION_ERROR,
                            reinterpret_cast<ui::WPARAM>(new std::string(info)), 0,
                            &ui::delete_wparam<std::string>);
        }
        return;
    }
    // Any other refusal is logged as failed with the server's text and leaves the dialog open with
    // its form back on.
    log_operation(0, what + "(" + info + "请稍后查询)");
    show_message({this, ui::html_escape(info), ui::MB_ICONINFORMATION});
}

void run_transfer_dialog(ui::CWnd* parent) {
    // The dialog lives on this stack frame; when DoModal returns, its destructor waits for a
    // worker that is still returning.
    dlg_transfer dialog(parent);
    dialog.DoModal();
}
