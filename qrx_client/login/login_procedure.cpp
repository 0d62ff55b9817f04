// CLoginDlg's login procedure, on the login thread: the checks, the public key, the login
// request, the session record, the branch query, the remembered users and the account funds.

#include <exception>
#include <string>
#include <utility>

#include "platform/kits/html_drawer.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/desktop/message_beep.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/base64_codec.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/login/login_dlg.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

namespace {

// Text for an error code, asked with GetText's second argument true. Only the "0104" fallback in
// do_login asks with false.
std::string prefixed(const char* code) { return get_error_message().GetText(code, true); }

// "0111" with a transport failure's text: "KPA.0111:登录" + text + "。".
std::string transport_failure(const std::string& text) {
    // The transport text is HTML-escaped before it is joined to the prefix, like every server- or
    // transport-supplied text in this file.
    return prefixed("0111") + ui::html_escape(text) + "。";
}

// `value` starts empty, so the result is empty unless json_member_text fills it.
std::string member(const Json::Value& reply, const char* key) {
    std::string value;
    json_member_text(reply, key, value);
    return value;
}

// The kind of password change a server text asks for; 0 for a text the client does not know.
int password_change_kind(const std::string& text) {
    // The result indexes the notice table in report_login_result and is posted as
    // WM_FORCE_PASSWORD_CHANGE's wParam.
    if (text == "第一次登录需要修登录密码" || text == "登录密码需要修改") {
        return 1;
    }
    if (text == "第一次登录需要修改通讯密码") {
        return 2;
    }
    if (text == "第一次登录需要修改通讯密码和登录密码") {
        return 3;
    }
    return 0;
}

// Clears login_running on every way out of the attempt, an exception included.
class running_flag {
public:
    // Only a reference is held, so the flag must outlive the guard.
    explicit running_flag(std::atomic<bool>& flag) : flag_(flag) {}
    ~running_flag() { flag_ = false; }
    running_flag(const running_flag&) = delete;
    running_flag& operator=(const running_flag&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

std::string CLoginDlg::field_text(CEditWnd& field) const {
    std::string text;
    field.GetText(text);
    return text;
}

void CLoginDlg::focus_field(CEditWnd& field) {
    // Focus is set on the UI thread. It is skipped when the control has no window, e.g. while the
    // dialog is being torn down.
    ui::call_on_ui(
        [&field] {
            if (field.GetSafeHwnd() != 0) {
                field.SetFocus();
            }
            return true;
        },
        false);
}

void CLoginDlg::empty_password_fields() {
    // The login password, communication password and verification code are cleared after each
    // attempt; the customer number stays.
    for (CEditWnd* field : {&m_loginPassword, &m_commPassword, &m_verifyCode}) {
        field->SetText("");
    }
}

void CLoginDlg::wait_for_picture_fetch() {
    // Polls every 5 ms until the picture thread is done or the dialog is stopping.
    while (picture_worker_.running && !stopping()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Returns 0 with `message` set for any failure, 1 when the reply carries "MMXG" (then `message` is
// that text), and 2 when the login and the follow-up queries succeeded.
int CLoginDlg::do_login(std::string& message) {
    message.clear();
    // exchange sets the flag and returns its old value in one step, so a second attempt gets
    // "0112" at once. The guard is built only after this, so a refused attempt never clears the
    // flag the running one holds.
    if (login_running.exchange(true)) {
        message = prefixed("0112");
        return 0;
    }
    running_flag running(login_running);
    // The cookie the attempt sends must belong to the picture the user reads.
    wait_for_picture_fetch();
    if (stopping()) {
        return 0;
    }
    if (!picture_loaded) {
        message = prefixed("0101");
        return 0;
    }
    // The customer number and code are trimmed of blanks. The password is not, so its spaces
    // count.
    const std::string customer_no = trimmed(field_text(m_customerNo), " ");
    const std::string password = field_text(m_loginPassword);
    const std::string code = trimmed(field_text(m_verifyCode), " ");
    if (customer_no.empty()) {
        focus_field(m_customerNo);
        message = prefixed("0102");
        return 0;
    }
    if (password.empty()) {
        focus_field(m_loginPassword);
        message = prefixed("0103");
        return 0;
    }
    // The verification method is read on the UI thread. Selection 0 means MODE_1, certificate
    // signing; any other, including -1 for no selection, means MODE_2, the communication password.
    const int method = ui::call_on_ui([this] { return m_verifyMethod.GetCurSel(); }, 0);
    const std::string check_type = method == 0 ? MODE_1 : MODE_2;
    std::string comm_password;
    if (check_type == MODE_2) {
        comm_password = field_text(m_commPassword);
        if (comm_password.empty()) {
            focus_field(m_commPassword);
            message = prefixed("0105");
            return 0;
        }
    }
    std::string cert_licence;
    std::string selector;
    if (check_type == MODE_1) {
        try {
            // Failures arrive as exceptions: an int gives "0104"; a std::string gives "0113" with
            // its trimmed description, or the plain "0104" text when the description is blank;
            // anything else gives "0104".
            const std::string signature = sign(customer_no, selector);
            cert_licence = base64_encode(signature.data(), static_cast<int>(signature.size()));
        } catch (int) {
            message = prefixed("0104");
            return 0;
        } catch (const std::string& error) {
            const std::string description = trimmed(error, " ");
            message = prefixed_text_with("0113", description.empty()
                                                     ? get_error_message().GetText("0104", false)
                                                     : ui::html_escape(description));
            return 0;
        } catch (...) {
            message = prefixed("0104");
            return 0;
        }
    }
    // The verification code is checked only after signing, so a certificate failure is reported
    // first.
    if (code.empty()) {
        focus_field(m_verifyCode);
        message = prefixed("0106");
        return 0;
    }
    // An out-of-range selection, including -1, falls back to index 0, "I".
    static const char* const login_types[] = {"I", "M", "D"};
    const int kind = ui::call_on_ui([this] { return m_customerKind.GetCurSel(); }, 0);
    const std::string type = login_types[kind >= 0 && kind < 3 ? kind : 0];

    // The wait indicator lasts until wait.end() after the account query, or until any earlier
    // return destroys it.
    wait_bracket wait(this);
    // The server's public key is fetched only while none is cached, so later attempts reuse it. A
    // reply without "pvk" leaves it empty and ends the attempt with "0115".
    if (get_server_rsa_modulus().empty()) {
        Json::Value key_reply;
        if (!get_core_txn_sender().get_public_key(key_reply)) {
            message = prefixed("0101") +
                      ui::html_escape(get_core_txn_sender().get_last_txn_error().text) + "。";
            return 0;
        }
        set_server_rsa_modulus(member(key_reply, "pvk"));
        if (get_server_rsa_modulus().empty()) {
            message = prefixed("0115");
            return 0;
        }
    }
    modulus_copy = get_server_rsa_modulus();

    txn_fields form;
    std::string encrypted_password;
    std::string encrypted_comm;
    std::string crypt_error;
    // The communication password is encrypted only in MODE_2. Either failure stops before any
    // login request is built.
    if (!encrypt_password_field(crypt_mode, modulus_copy, password, "", encrypted_password,
                                crypt_error) ||
        (check_type == MODE_2 && !encrypt_password_field(crypt_mode, modulus_copy, comm_password,
                                                         "", encrypted_comm, crypt_error))) {
        // Never sent in the clear: the attempt ends here.
        vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                           "CLoginDlg::do_login(), password encryption failed %s",
                           crypt_error.c_str());
        message = prefixed("0115");
        return 0;
    }
    // The field names are what the login request sends; "commPwd" is present only in MODE_2.
    form["accountId"] = customer_no;
    form["addtionCode"] = code;
    form["certLicence"] = cert_licence;
    form["checkType"] = check_type;
    if (check_type == MODE_2) {
        form["commPwd"] = encrypted_comm;
    }
    form["pwd"] = encrypted_password;
    form["type"] = type;

    const server_address address = get_server_address();
    std::string reply_text;
    if (!get_simple_txn_adapter().send("https", address.trade_host, address.trade_port, PATH_LOGIN,
                                       form, reply_text)) {
        OnStnClickedVerifyImage();
        message = transport_failure(get_simple_txn_adapter().last_error().text);
        return 0;
    }
    Json::Value reply;
    if (!parse_reply(reply_text, reply)) {
        OnStnClickedVerifyImage();
        message = prefixed("0117");
        return 0;
    }
    session_account_info& session = get_session_account_info();
    // The selector is cleared before the reply is checked and set again only after
    // store_login_reply. A refused reply or a password-change reply therefore leaves no
    // certificate selector in the session.
    session.cert_selector.clear();
    if (std::string refused; !check_reply(reply, refused)) {
        OnStnClickedVerifyImage();
        message = ui::html_escape(refused);
        return 0;
    }
    session.login_no = member(reply, "DLHM");
    session.login_check_type = check_type;
    session.verify_mode = member(reply, "YZFS");
    // A reply with "MMXG" returns 1 before store_login_reply. Only the login number, check type
    // and verify mode are then in the session.
    if (reply.isMember("MMXG")) {
        message = member(reply, "MMXG");
        return 1;
    }
    store_login_reply(reply);
    session.cert_selector = selector;

    // Delivery stays off unless the branch reply carries "FHKY" equal to "1", including on every
    // failure below.
    session.delivery_enabled = false;
    Json::Value branch;
    if (!get_core_txn_sender().query_branch_info(branch)) {
        OnStnClickedVerifyImage();
        message = transport_failure(get_core_txn_sender().get_last_txn_error().text);
        return 0;
    }
    if (std::string refused; !check_reply(branch, refused)) {
        OnStnClickedVerifyImage();
        message = ui::html_escape(refused);
        return 0;
    }
    session.delivery_enabled = member(branch, "FHKY") == "1";

    // The user is remembered before the account query, so a failing account query still keeps the
    // customer number in the list.
    remember_user(customer_no, check_type);

    Json::Value account;
    const bool answered = get_core_txn_sender().query_account_info(account);
    // The indicator ends before the answer is checked, so it is gone before any message box
    // appears.
    wait.end();
    if (!answered) {
        OnStnClickedVerifyImage();
        message = transport_failure(get_core_txn_sender().get_last_txn_error().text);
        return 0;
    }
    if (std::string refused; !check_reply(account, refused)) {
        OnStnClickedVerifyImage();
        message = ui::html_escape(refused);
        return 0;
    }
    fund_record_map funds;
    unknown_accounts unknown;
    switch (fund_records_from_reply(account, funds, unknown)) {
        case fund_reply::records:
            session.funds.replace(std::move(funds), std::move(unknown));
            break;
        // A reply without a fund array leaves the session's funds as they were.
        case fund_reply::no_array: break;
        case fund_reply::unreadable:
            // The funds are only shown and hinted with: the customer logs in, and the panels
            // show them unknown until a refresh reads them, as after any refresh.
            session.funds.set_unreadable();
            break;
    }
    return 2;
}

void CLoginDlg::store_login_reply(const Json::Value& reply) {
    session_account_info& session = get_session_account_info();
    session.wyid = member(reply, "WYID");
    session.customer_no = member(reply, "KHHM");
    session.login_no = member(reply, "DLHM");
    session.customer_type = member(reply, "KHLX");
    session.region_no = member(reply, "DQH");
    session.branch_no = member(reply, "JGH");
    session.last_login_time = member(reply, "SCDLSJ");
    // These two members are overwritten only when the reply carries them; otherwise the session
    // keeps earlier values.
    if (reply.isMember("ZZCHBZ")) {
        session.zzchbz = member(reply, "ZZCHBZ");
    }
    if (reply.isMember("RMBZHBDZT")) {
        session.rmbzhbdzt = member(reply, "RMBZHBDZT");
    }
    session.login_notice = member(reply, "ZQTS");
}

// Rebuilds the list with this customer at key 0, followed by the other users in their old key
// order, renumbered from 1. Every entry takes this attempt's check_type and blank passwords. E.g.
// {0:A, 1:B, 2:C} after a login as B becomes {0:B, 1:A, 2:C}.
void CLoginDlg::remember_user(const std::string& customer_no, const std::string& check_type) {
    const bool remember = ui::call_on_ui(
        [this] { return m_remember.GetSafeHwnd() != 0 && m_remember.GetCheck() != 0; }, false);
    std::map<int, login_user_record> users;
    users[0] = {customer_no, "", "", remember ? 1 : 0, check_type};
    int next = 1;
    for (const auto& [key, entry] : remembered_users) {
        if (entry.username != customer_no) {
            users[next++] = {entry.username, "", "", entry.remember, check_type};
        }
    }
    remembered_users = std::move(users);
    // A failure is reported by the save itself and does not stop the login.
    save_users();
}

// A std::exception becomes result 0 with "0117". Exceptions of other types are not caught here.
void CLoginDlg::run_login() {
    std::string message;
    int result = 0;
    try {
        result = do_login(message);
    } catch (const std::exception& e) {
        vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                           "CLoginDlg::run_login(), %s", e.what());
        message = prefixed("0117");
    }
    empty_password_fields();
    // While the dialog is stopping, nothing is shown or posted.
    if (!stopping()) {
        report_login_result(result, message);
    }
}

// Result 0 shows the message. Result 1 shows the notice for the password-change kind and posts
// WM_FORCE_PASSWORD_CHANGE. Result 2 shows any login notice as "0114" and posts WM_WORKER_DONE to
// the dialog window.
void CLoginDlg::report_login_result(int result, const std::string& message) {
    const ui::HWND dialog = GetSafeHwnd();
    if (result == 0) {
        show_message({this, message, ui::MB_ICONINFORMATION});
        return;
    }
    session_account_info& session = get_session_account_info();
    if (result == 1) {
        const int kind = password_change_kind(message);
        // Kind 0 has no notice, yet it is still posted with wParam 0. Kinds 1, 2 and 3 map to
        // "0108", "0109" and "0107".
        static const char* const notices[] = {nullptr, "0108", "0109", "0107"};
        if (kind == 2 || kind == 3) {
            // For kinds 2 and 3, the communication password is to change: verify mode "1" becomes
            // "3", and any other mode is kept.
            if (session.verify_mode == "1") {
                session.verify_mode = "3";
            }
        }
        if (notices[kind] != nullptr) {
            show_message({this, prefixed(notices[kind]), ui::MB_ICONINFORMATION});
        }
        ui::PostMessage(dialog, WM_FORCE_PASSWORD_CHANGE, static_cast<ui::WPARAM>(kind), 0);
        return;
    }
    if (!session.login_notice.empty()) {
        show_message({this, prefixed_text_with("0114", ui::html_escape(session.login_notice)),
                      ui::MB_ICONINFORMATION});
    }
    ui::PostMessage(dialog, WM_WORKER_DONE, 0, 0);
}
