/*
 * Runs the password-change dialog: OnInitDialog fills the kind combo and marks the kind the login
 * does not demand as already changed, OnOK starts the worker thread, and the worker checks,
 * encrypts and sends the change before choosing what follows. The worker touches the dialog
 * through two messages of its own: WM_SELECT_KIND is sent, so the combo changes on the
 * user-interface thread while the worker waits, and WM_WORKER_DONE is posted to end the dialog.
 * The changed bits record the kinds done and, together with from_login and whether a communication
 * password exists, drive both the leave rules and the follow-up rules. While busy is set, the
 * dialog refuses to be left.
 */
#include "qrx_client/frame/dlg_modify_pwd.h"

#include <mutex>
#include <system_error>

#include <json/value.h>

#include "platform/base/zeroing_buffer.h"
#include "platform/kits/html_drawer.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/desktop/message_beep.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/busy_controls.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/modify_pwd_rules.h"
#include "qrx_client/frame/road_may_send.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/window_messages.h"

namespace {

// Sent by the worker: select the kind wParam and apply it.
constexpr ui::UINT WM_SELECT_KIND = ui::WM_USER + 120;

const char* const BUSY_TEXT = "请稍等，正在修改密码中...！";
const char* const PWD_ENCRYPT_FAILED_TEXT = "密码加密失败，密码未发送，请重新登录后再试！";
const char* const NO_PWD_WORKER_TEXT = "无法启动密码修改，请稍后再试！";

// All three tables are indexed by kind, 0 for the login password and 1 for the communication
// password; the limits of 8 and 6 match the lengths the rule texts give.
const char* const KIND_NAMES[] = {"登录密码", "通讯密码"};
const char* const RULE_TEXTS[] = {"首位须字母，长度须8位，必须字母和数字组合",
                                  "          长度须6位，只允许数字       "};
const int TEXT_LIMITS[] = {8, 6};

// Registered once per process, with the control ids that DoDataExchange and GetDlgItem use.
void register_dlg_modify_pwd_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD password =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_PASSWORD | ui::ES_AUTOHSCROLL;
        ui::register_dialog_template(
            {dlg_modify_pwd::IDD,
             "修改密码",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             200,
             138,
             "宋体",
             9,
             {
                 {"Static", 0, "客户登录号：", 15, 12, 55, 10, ui::WS_VISIBLE | ui::SS_RIGHT},
                 {"Static", dlg_modify_pwd::IDC_LOGIN_NO, "", 75, 12, 110, 10, ui::WS_VISIBLE},
                 {"Static", 0, "密码类型：", 15, 30, 55, 10, ui::WS_VISIBLE | ui::SS_RIGHT},
                 {"ComboBox", dlg_modify_pwd::IDC_KIND, "", 75, 28, 110, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST},
                 {"Static", 0, "原密码：", 15, 48, 55, 10, ui::WS_VISIBLE | ui::SS_RIGHT},
                 {"Edit", dlg_modify_pwd::IDC_OLD_PWD, "", 75, 46, 110, 13, password},
                 {"Static", 0, "新密码：", 15, 66, 55, 10, ui::WS_VISIBLE | ui::SS_RIGHT},
                 {"Edit", dlg_modify_pwd::IDC_NEW_PWD, "", 75, 64, 110, 13, password},
                 {"Static", 0, "确认新密码：", 15, 84, 55, 10, ui::WS_VISIBLE | ui::SS_RIGHT},
                 {"Edit", dlg_modify_pwd::IDC_CONFIRM_PWD, "", 75, 82, 110, 13, password},
                 {"Static", dlg_modify_pwd::IDC_RULE, "", 10, 101, 180, 10, ui::WS_VISIBLE},
                 {"Button", ui::IDOK, "确定", 45, 117, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 105, 117, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP},
             }});
    });
}


// The field's text in a buffer that wipes it; the copy the window layer handed over is wiped.
platform::zeroing_buffer read_secret(ui::CEdit& field) {
    std::string text = field.GetWindowText();
    platform::zeroing_buffer kept(text);
    platform::wipe_bytes(text.data(), text.size());
    return kept;
}

}  // namespace

BEGIN_MESSAGE_MAP(dlg_modify_pwd, ui::CDialog)
ON_CBN_SELCHANGE(IDC_KIND, &dlg_modify_pwd::OnKindChange)
ON_WM_CLOSE()
ON_MESSAGE(WM_WORKER_DONE, &dlg_modify_pwd::OnWorkerDone)
ON_MESSAGE(WM_SELECT_KIND, &dlg_modify_pwd::OnSelectKind)
END_MESSAGE_MAP()

dlg_modify_pwd::dlg_modify_pwd(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) {
    register_dlg_modify_pwd_template();
}

dlg_modify_pwd::~dlg_modify_pwd() {
    // The worker may still be returning after its last message; it uses this object.
    if (ui::is_ui_thread()) {
        // The worker can SendMessage to this thread or show messages, so the user-interface thread
        // keeps serving messages while it waits, for up to 120000 ms; a plain wait would leave
        // such a send unanswered.
        ui::wait_serving([this] { return !is_working(); }, 120000);
    }
    // On any other thread, or once the served wait ends, this is a plain wait on the thread handle
    // with the same limit.
    m_worker.wait(120000);
}

bool dlg_modify_pwd::is_working() const { return is_thread_alive(&m_worker); }

void dlg_modify_pwd::set(int kind) {
    // Only 0 to 2 are taken, so any other value keeps the earlier due_kind.
    if (kind >= 0 && kind <= 2) {
        due_kind = kind;
    }
}

bool dlg_modify_pwd::has_comm_password() const {
    const std::string& mode = get_session_account_info().verify_mode;
    // Only these two verify modes give the customer a communication password, which decides
    // whether the second kind is offered.
    return mode == MODE_2 || mode == MODE_3;
}

void dlg_modify_pwd::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Text(pDX, IDC_LOGIN_NO, login_no);
    ui::DDX_Control(pDX, IDC_KIND, m_kindBox);
    ui::DDX_Control(pDX, IDC_OLD_PWD, m_oldPwd);
    ui::DDX_Control(pDX, IDC_NEW_PWD, m_newPwd);
    ui::DDX_Control(pDX, IDC_CONFIRM_PWD, m_confirmPwd);
}

ui::BOOL dlg_modify_pwd::OnInitDialog() {
    // busy is cleared and login_no filled before the base OnInitDialog, whose data exchange copies
    // login_no into its static control.
    busy = false;
    login_no = get_session_account_info().login_no;
    ui::CDialog::OnInitDialog();
    m_kindBox.AddString(KIND_NAMES[0]);
    if (has_comm_password()) {
        m_kindBox.AddString(KIND_NAMES[1]);
    }
    m_kindBox.SetCurSel(0);
    if (from_login) {
        // The kind the login does not demand is marked as already changed. due_kind 1 marks the
        // communication password and leaves the login kind (index 0) selected; due_kind 2 marks
        // the login password and selects index 1.
        if (due_kind == 1) {
            changed |= CHANGED_COMM;
        } else if (due_kind == 2) {
            m_kindBox.SetCurSel(1);
            changed |= CHANGED_LOGIN;
        }
    }
    apply_kind();
    UpdateData(ui::FALSE);
    CenterWindow();
    return ui::TRUE;
}

void dlg_modify_pwd::OnKindChange() { apply_kind(); }

void dlg_modify_pwd::select_kind(int index) {
    m_kindBox.SetCurSel(index);
    apply_kind();
}

void dlg_modify_pwd::apply_kind() {
    // Any selection other than 1, including -1 for none, counts as the login kind.
    const int index = m_kindBox.GetCurSel() == 1 ? 1 : 0;
    m_kind = index;
    GetDlgItem(IDC_RULE)->SetWindowText(RULE_TEXTS[index]);
    for (ui::CEdit* field : {&m_oldPwd, &m_newPwd, &m_confirmPwd}) {
        // All three fields take the kind's limit: 8 characters for the login kind and 6 for the
        // communication kind.
        field->LimitText(TEXT_LIMITS[index]);
    }
}

ui::LRESULT dlg_modify_pwd::OnSelectKind(ui::WPARAM index, ui::LPARAM) {
    select_kind(static_cast<int>(index));
    return 0;
}

ui::LRESULT dlg_modify_pwd::OnWorkerDone(ui::WPARAM result, ui::LPARAM) {
    // Any result other than IDCANCEL ends the dialog with IDOK, so a WM_WORKER_DONE posted without
    // a value counts as success.
    EndDialog(result == static_cast<ui::WPARAM>(ui::IDCANCEL) ? ui::IDCANCEL : ui::IDOK);
    return 0;
}

void dlg_modify_pwd::OnOK() {
    // Only one worker at a time: a second OK while one runs is ignored.
    if (is_working()) {
        return;
    }
    // The handle of the previous, finished worker is released before it is replaced.
    m_worker.close();
    std::error_code error;
    m_worker = platform::create_thread(
        // The password may change at the bank: an ending session lets the outcome be told.
        [this, started = ui::worker_start(workers(), ui::worker_kind::road)] {
            const ui::bound_worker bound(started);
            try {
                run_change();
            } catch (...) {
                // The worker reports its own failures; nothing may leave the thread.
            }
            return 0u;
        },
        platform::thread_priority::unchanged, error);
    // Without a thread, nothing was checked or sent and the fields keep their text.
    if (!m_worker.valid()) {
        show_message({this, NO_PWD_WORKER_TEXT, ui::MB_ICONINFORMATION});
    }
}

void dlg_modify_pwd::OnCancel() { try_leave(); }

void dlg_modify_pwd::OnClose() { try_leave(); }

void dlg_modify_pwd::try_leave() {
    // A running change blocks Cancel, Escape and the close box alike.
    if (busy) {
        show_message({this, BUSY_TEXT, ui::MB_ICONINFORMATION});
        return;
    }
    const leave_rule rule = leave(from_login, changed, has_comm_password());
    // Yes to the rule's question keeps the dialog open, and where the rule names a kind it
    // switches to that kind with empty fields; No, or a rule without a question, ends the dialog
    // with the rule's result.
    if (rule.question != nullptr &&
        show_message({this, error_text(rule.question), ui::MB_YESNO | ui::MB_ICONQUESTION}) ==
            ui::IDYES) {
        if (rule.select_on_yes >= 0) {
            select_kind(rule.select_on_yes);
            empty_fields();
        }
        return;
    }
    EndDialog(rule.result);
}

void dlg_modify_pwd::enable_controls(bool enable) {
    for (int id : {IDC_KIND, IDC_OLD_PWD, IDC_NEW_PWD, IDC_CONFIRM_PWD, ui::IDOK, ui::IDCANCEL}) {
        GetDlgItem(id)->EnableWindow(enable ? ui::TRUE : ui::FALSE);
    }
}

void dlg_modify_pwd::empty_fields() {
    for (ui::CEdit* field : {&m_oldPwd, &m_newPwd, &m_confirmPwd}) {
        field->SetWindowText("");
    }
}

void dlg_modify_pwd::run_change() {
    // Only a change opened from the menu needs the trade connection; a refusal still empties the
    // fields.
    if (!from_login && !pass_menu_gate()) {
        empty_fields();
        return;
    }
    // Both scopes open before the exchange and are ended before any message or end of the dialog,
    // so the controls are enabled and busy is clear by then; on an exception their destructors do
    // the same.
    busy_controls working(busy, [this](bool enable) { enable_controls(enable); });
    wait_bracket waiting(this);
    std::string error;
    const change_result result = check_and_send(error);
    waiting.end();
    working.end();
    empty_fields();
    // not_sent means the frame refused the send, so the dialog ends as cancelled.
    if (result == change_result::not_sent) {
        // The frame tells the session's end or asks its exit question.
        PostMessage(WM_WORKER_DONE, static_cast<ui::WPARAM>(ui::IDCANCEL));
        return;
    }
    if (result == change_result::failed) {
        show_message({this, error, ui::MB_ICONINFORMATION});
        return;
    }
    after_success();
}

bool dlg_modify_pwd::pass_menu_gate() {
    CMainFrame* frame = g_main_frame;
    if (frame != nullptr && frame->is_trade_online()) {
        return true;
    }
    // This text is shown only when there is no main frame; otherwise check_trade_ready replaces it
    // with the frame's reason.
    std::string why = "系统异常信息";
    if (frame != nullptr) {
        frame->check_trade_ready(why);
    }
    show_message({this, why, ui::MB_ICONINFORMATION});
    return false;
}

dlg_modify_pwd::change_result dlg_modify_pwd::check_and_send(std::string& error) {
    const platform::zeroing_buffer old_pwd = read_secret(m_oldPwd);
    const platform::zeroing_buffer new_pwd = read_secret(m_newPwd);
    const platform::zeroing_buffer confirm = read_secret(m_confirmPwd);
    // The kind is read once, so a change of the combo during the exchange cannot mix two kinds.
    const int kind = m_kind;
    // check_new_password returns the code of its refusal, or null when the texts pass; the code
    // becomes the text shown.
    if (const char* refused =
            check_new_password(kind, std::string(old_pwd.view()), std::string(new_pwd.view()),
                               std::string(confirm.view()))) {
        error = error_text(refused);
        return change_result::failed;
    }

    // The new password first, then the old one, each in a block of its own.
    const std::string modulus = get_server_rsa_modulus();
    std::string new_cipher, old_cipher, reason;
    // The || stops at the first failure, and then nothing is sent.
    if (!encrypt_password_field(crypt_mode, modulus, std::string(new_pwd.view()), "", new_cipher,
                                reason) ||
        !encrypt_password_field(crypt_mode, modulus, std::string(old_pwd.view()), "", old_cipher,
                                reason)) {
        error = PWD_ENCRYPT_FAILED_TEXT;
        return change_result::failed;
    }

    // The title names the kind in the log lines and is the text road_may_send is asked with.
    const std::string title = std::string(KIND_NAMES[kind == 1 ? 1 : 0]) + "修改";
    if (!road_may_send(title)) {
        return change_result::not_sent;
    }
    core_txn_sender& sender = get_core_txn_sender();
    Json::Value reply;
    // A failed exchange is logged with kind 0 and told with the sender's last error, escaped for
    // the message box's markup.
    if (!sender.change_password(login_no, new_cipher, old_cipher, reply, kind)) {
        const std::string failure = sender.get_last_txn_error().text;
        log_operation(0, title + "（" + failure + "，请稍后查询！）");
        error = error_text("0315") + ui::html_escape(failure) + "，请稍后查询！";
        return change_result::failed;
    }
    std::string message;
    // The server's refusal inside a delivered reply is handled the same way, with the reply's own
    // message.
    if (!check_reply(reply, message)) {
        log_operation(0, title + "（" + message + "）");
        error = ui::html_escape(message);
        return change_result::failed;
    }
    log_operation(1, title + "成功！");
    // Only a confirmed success adds the kind's bit, and it is this bit the leave and follow-up
    // rules read.
    changed |= kind == 1 ? CHANGED_COMM : CHANGED_LOGIN;
    return change_result::changed;
}

void dlg_modify_pwd::after_success() {
    // follow_up picks one of three ends: done ends the dialog, a plain message selects the next
    // kind, and a question selects it on Yes and ends the dialog on No.
    const after_change next = follow_up(from_login, changed, has_comm_password());
    if (next.done) {
        PostMessage(WM_WORKER_DONE);
        return;
    }
    if (!next.question) {
        show_message({this, error_text(next.message), ui::MB_ICONINFORMATION});
        // SendMessage makes the worker wait until the user-interface thread has switched the kind.
        SendMessage(WM_SELECT_KIND, static_cast<ui::WPARAM>(next.select));
        return;
    }
    if (show_message({this, error_text(next.message), ui::MB_YESNO | ui::MB_ICONQUESTION}) ==
        ui::IDYES) {
        SendMessage(WM_SELECT_KIND, static_cast<ui::WPARAM>(next.select));
    } else {
        PostMessage(WM_WORKER_DONE);
    }
}
