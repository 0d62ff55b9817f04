// The login procedure against the test server: the picture request, the login form, the
// failure table, the password-change kinds, the session record and the remembered users.

#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/com/signing_control.h"
#include "platform/kits/html_drawer.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/frame/dlg_modify_pwd.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "tests/frame/dialog_script.h"
#include "tests/login/login_fixture.h"
#include "tests/platform/com/signing_answers.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tools/testserver/wire.h"

namespace frame_test {
namespace {

namespace ts = qrx::testserver;

// The credentials most attempts fill in. The login-form test later reads first_customer back as
// the session's customer number, and decrypts the sent pwd and commPwd fields back to the other
// two.
constexpr const char* first_customer = "8880001";
constexpr const char* first_password = "11112222";
constexpr const char* first_comm = "135790";

// Builds a fault with a count of 1, so faults().set spoils only the next call of that operation.
// The tests below install it for operations such as login.do, getPvk.do or brchCrm.do. text
// defaults to empty and carries the server's message for kinds such as refuse and session_9999.
ts::fault spoiled(ts::fault_kind kind, const std::string& text = "") {
    ts::fault f;
    f.kind = kind;
    f.text = text;
    // Long enough for the wait indicator's window to show.
    f.delay = std::chrono::milliseconds(200);
    f.hold = f.delay;
    f.count = 1;
    return f;
}

// Reads a field's current text by control id. The cast holds only for the ids the dialog makes as
// CEditWnd: the customer number, both passwords and the verify code.
std::string field_text(CLoginDlg& dlg, int id) {
    std::string text;
    static_cast<CEditWnd*>(dlg.GetDlgItem(id))->GetText(text);
    return text;
}

// Opening the dialog sends exactly one picture request. Its imageId is a time whose parts are
// separated by blanks, sent percent-encoded as %20. It carries no cookie, since no session exists
// before it.
TEST_F(LoginDialog, PictureRequestStartsASessionWithTheBlankPaddedTime) {
    ASSERT_TRUE(open());
    const auto pictures = requests_to(PATH_ADD_IN_IMAGE);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].target, PATH_ADD_IN_IMAGE + "?imageId=2024%201%205%209%203%207");
    EXPECT_EQ(pictures[0].cookie, "");
}

TEST_F(LoginDialog, LoginFormIsExactAndSendsThePicturesCookie) {
    ASSERT_TRUE(open());
    // The customer number is typed with blanks around it. The query must still show it trimmed,
    // while the field keeps it as typed. With 1 as the last argument the form sends checkType=2;
    // the signing test passes 0 and gets checkType=1.
    fill(" 8880001 ", first_password, first_comm, "1234", 1);
    const attempt_outcome outcome = attempt();
    EXPECT_TRUE(outcome.boxes.empty());
    // The worker's message reaches the dialog on a later turn of the loop than its end.
    ASSERT_TRUE(ui_test::serve_until([this] { return !dlg_->posted.empty(); }));
    ASSERT_EQ(dlg_->posted.size(), 1u);
    EXPECT_EQ(dlg_->posted[0].first, WM_WORKER_DONE);

    const auto logins = requests_to(PATH_LOGIN);
    ASSERT_EQ(logins.size(), 1u);
    const std::string& target = logins[0].target;
    // If the target had no '?', find would give npos, and npos + 1 wraps to 0, so the whole target
    // would be taken.
    const std::string query = target.substr(target.find('?') + 1);
    // Fields in byte order of their names, the number trimmed, no certificate with "2".
    EXPECT_EQ(
        query.rfind("accountId=8880001&addtionCode=1234&certLicence=&checkType=2&commPwd=", 0), 0u)
        << query;
    // Seven fields: the five named in the prefix, plus pwd and type.
    const auto fields = fields_of(target);
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields.at("type"), "I");
    // Only the length of the encrypted password is fixed here. decrypt_pair with the server's key
    // must give back each typed password, so both passwords travel encrypted.
    EXPECT_EQ(fields.at("pwd").size(), 256u);
    EXPECT_EQ(server().trade().key().decrypt_pair(fields.at("pwd")), first_password);
    EXPECT_EQ(server().trade().key().decrypt_pair(fields.at("commPwd")), first_comm);
    // The cookie is the one the picture request received.
    const std::string session = ts::session_id_from_cookie(logins[0].cookie, "QRXSID");
    EXPECT_FALSE(session.empty());
    EXPECT_TRUE(server().trade().code_of_session(session).has_value());

    // The session record, the branch's delivery flag and both currencies' funds.
    session_account_info& s = get_session_account_info();
    EXPECT_EQ(s.customer_no, first_customer);
    EXPECT_EQ(s.login_no, "6600001");
    EXPECT_EQ(s.login_check_type, "2");
    EXPECT_EQ(s.verify_mode, "2");
    EXPECT_EQ(s.cert_selector, "");
    EXPECT_TRUE(s.delivery_enabled.load());
    const auto cny = s.funds.find("CNY");
    const auto usd = s.funds.find("USD");
    // Both currencies must be present before their records are dereferenced below.
    ASSERT_TRUE(cny && usd);
    EXPECT_DOUBLE_EQ(cny->cash_balance, 2000000.00);
    EXPECT_DOUBLE_EQ(usd->cash_balance, 300000.00);
    EXPECT_EQ(usd->leverage, 100);
    // The password fields are emptied, the customer number stays.
    EXPECT_EQ(field_text(*dlg_, CLoginDlg::IDC_LOGIN_PASSWORD), "");
    EXPECT_EQ(field_text(*dlg_, CLoginDlg::IDC_COMM_PASSWORD), "");
    EXPECT_EQ(field_text(*dlg_, CLoginDlg::IDC_VERIFY_CODE), "");
    EXPECT_EQ(field_text(*dlg_, CLoginDlg::IDC_CUSTOMER_NO), " 8880001 ");
}

// A wrong code of 9999 is refused with a box and one new picture. The second attempt, with the
// right code, succeeds. Across both attempts getPvk.do is asked once and login.do twice, so the
// public key fetched for the first attempt is kept for the second.
TEST_F(LoginDialog, SecondAttemptKeepsThePublicKey) {
    ASSERT_TRUE(open());
    fill(first_customer, first_password, first_comm, "9999", 1);
    const attempt_outcome refused = attempt();
    ASSERT_EQ(refused.boxes.size(), 1u);
    EXPECT_EQ(refused.boxes[0].text, wrap_message_text("附加码错误，请重新输入"));
    EXPECT_EQ(refused.pictures_fetched, 1);

    fill(first_customer, first_password, first_comm, "1234", 1);
    EXPECT_TRUE(attempt().boxes.empty());
    EXPECT_EQ(requests_to(PATH_GET_PVK).size(), 1u);
    EXPECT_EQ(requests_to(PATH_LOGIN).size(), 2u);
}

// One failure case. arrange spoils the fixture or the dialog after the standard fill. message is
// the exact box text expected. new_picture says whether one picture fetch follows. wait says
// whether the wait indicator showed.
struct failure_row {
    const char* name;
    std::function<void(LoginDialog&, CLoginDlg&)> arrange;
    std::string message;
    bool new_picture;
    bool wait;
};

TEST_F(LoginDialog, FailureTable) {
    ASSERT_TRUE(open());
    // Returns an arrange step that installs fault f on operation op. The op pointer and the fault
    // are captured by value, so each row owns its copy.
    const auto fault_on = [](const char* op, ts::fault f) {
        return [op, f](LoginDialog& t, CLoginDlg&) { t.server().faults().set(op, f); };
    };
    const std::string reset_text = "服务器异常，请稍等。";
    // The rows fall into three groups. Checks made before any request (running, no picture, blank
    // fields) show neither a wait nor a new picture. Key failures show the wait but keep the
    // picture. Failures from login.do onward show the wait and fetch a new picture. Refused texts
    // appear HTML-escaped in the box.
    const failure_row rows[] = {
        {"running", [](LoginDialog&, CLoginDlg& d) { d.login_running = true; }, box_text("0112"),
         false, false},
        {"no picture", [](LoginDialog&, CLoginDlg& d) { d.picture_loaded = false; },
         box_text("0101"), false, false},
        {"blank customer", [](LoginDialog& t, CLoginDlg&) { t.fill("   ", "1", "1", "1"); },
         box_text("0102"), false, false},
        {"no password",
         [](LoginDialog& t, CLoginDlg&) { t.fill(first_customer, "", first_comm, "1234"); },
         box_text("0103"), false, false},
        {"no comm password",
         [](LoginDialog& t, CLoginDlg&) { t.fill(first_customer, "1", "", "1234"); },
         box_text("0105"), false, false},
        {"no code", [](LoginDialog& t, CLoginDlg&) { t.fill(first_customer, "1", "1", ""); },
         box_text("0106"), false, false},
        {"key transport", fault_on("getPvk.do", spoiled(ts::fault_kind::reset)),
         box_text("0101", reset_text), false, true},
        {"key empty", fault_on("getPvk.do", spoiled(ts::fault_kind::refuse)), box_text("0115"),
         false, true},
        {"login transport", fault_on("login.do", spoiled(ts::fault_kind::reset)),
         box_text("0111", reset_text), true, true},
        {"login not json", fault_on("login.do", spoiled(ts::fault_kind::not_json)),
         box_text("0117"), true, true},
        {"login refused", fault_on("login.do", spoiled(ts::fault_kind::refuse, "暂停<登录>")),
         wrap_message_text(ui::html_escape("暂停<登录>")), true, true},
        {"login session end", fault_on("login.do", spoiled(ts::fault_kind::session_9999, "过期")),
         wrap_message_text("过期"), true, true},
        {"branch transport", fault_on("brchCrm.do", spoiled(ts::fault_kind::reset)),
         box_text("0111", reset_text), true, true},
        {"branch refused", fault_on("brchCrm.do", spoiled(ts::fault_kind::refuse, "网点关闭")),
         wrap_message_text("网点关闭"), true, true},
        {"account transport", fault_on("queryAccountInfo.do", spoiled(ts::fault_kind::reset)),
         box_text("0111", reset_text), true, true},
        {"account refused",
         fault_on("queryAccountInfo.do", spoiled(ts::fault_kind::refuse, "账户冻结")),
         wrap_message_text("账户冻结"), true, true},
    };
    for (const failure_row& row : rows) {
        SCOPED_TRACE(row.name);
        // The key is otherwise kept between attempts. Resetting the stored modulus here keeps a
        // key from an earlier row from bypassing this row's getPvk.do fault.
        set_server_rsa_modulus("");
        // Filling comes before arrange so that rows which fill their own blank or missing fields
        // overwrite this standard input.
        fill(first_customer, first_password, first_comm, "1234", 1);
        row.arrange(*this, *dlg_);
        const attempt_outcome outcome = attempt();
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, row.message);
        EXPECT_EQ(outcome.pictures_fetched, row.new_picture ? 1 : 0);
        EXPECT_EQ(outcome.wait_shown, row.wait);
        // Every wait ended and the dialog takes input again.
        EXPECT_TRUE(ui_test::serve_until([this] { return dlg_->IsWindowEnabled() != 0; }));
        // A failed login never posts WM_WORKER_DONE.
        EXPECT_TRUE(dlg_->posted.empty());
        // Restores the server and the two flags that the running and no-picture rows set directly,
        // so each row starts from the same state.
        server().faults().clear();
        dlg_->login_running = false;
        dlg_->picture_loaded = true;
    }
}

// The account reply of a bank that pads its figures, leads them with "+", keeps a leverage of
// 0 or lists an account without a currency code: the customer logs in with the figures as
// they read. Funds that cannot be read never end a login either: it goes on with that
// account's funds unknown, which its panel shows as "--", and the other account's figures.
TEST_F(LoginDialog, FundRecordsNeverEndALogin) {
    // records is how many fund records the book must hold after the login.
    struct fund_row {
        const char* name;
        const char* account_reply;
        const char* unknown;  // the account whose funds are unknown; null for none
        std::size_t records;
    };
    // Worked cases. In the first row, the "01" entry with "abc" and "-1" leaves no record and
    // marks nothing unknown, so two records remain. A leverage of "-5" makes CNY unknown with no
    // records. "1e309" overflows a double and makes USD unknown. In the last row, USD's unreadable
    // HYE marks only USD, and the CNY record stays.
    const fund_row rows[] = {
        {"as a bank writes them",
         R"({"jsontype":"1","jsoninfo":"","array":[
             {"BZ":"01","CYE":"abc","BL":"-1"},
             {"BZ":"CNY","CYE":" 0.00","KZCYE":"+1500.25","HYE":"12.50 ","BL":"+5"},
             {"BZ":"USD","CYE":"300.00","BL":"0"}]})",
         nullptr, 2},
        {"negative leverage", R"({"jsontype":"1","array":[{"BZ":"CNY","CYE":"1","BL":"-5"}]})",
         "CNY", 0},
        {"no number", R"({"jsontype":"1","array":[{"BZ":"USD","CYE":"1e309"}]})", "USD", 0},
        {"one account of two unreadable",
         R"({"jsontype":"1","array":[
             {"BZ":"CNY","CYE":" 0.00","KZCYE":"+1500.25","HYE":"12.50 ","BL":"+5"},
             {"BZ":"USD","CYE":"300.00","HYE":"1e309"}]})",
         "USD", 1},
    };
    for (const fund_row& row : rows) {
        SCOPED_TRACE(row.name);
        // Seeding an EUR record makes the exact record count below prove that the login replaced
        // the whole book rather than adding to it.
        get_session_account_info().funds.replace({{"EUR", {}}});
        ASSERT_TRUE(open());
        // The account reply is replaced once, for this row's login only.
        server().faults().set("queryAccountInfo.do",
                              {ts::fault_kind::replaced_body, row.account_reply, {}, {}, 1});
        fill(first_customer, first_password, first_comm, "1234", 1);
        const attempt_outcome outcome = attempt();
        EXPECT_TRUE(outcome.boxes.empty());
        ASSERT_TRUE(ui_test::serve_until([this] { return !dlg_->posted.empty(); }));
        EXPECT_EQ(dlg_->posted[0].first, WM_WORKER_DONE);
        const fund_book& funds = get_session_account_info().funds;
        for (const std::string currency : {"CNY", "USD"}) {
            EXPECT_EQ(funds.is_unknown(currency), row.unknown != nullptr && currency == row.unknown)
                << currency;
        }
        const fund_record_map records = funds.snapshot();
        ASSERT_EQ(records.size(), row.records);
        // The CNY figures show how padded and signed texts are read. " 0.00" gives 0, "+1500.25"
        // gives 1500.25, "12.50 " gives 12.5 and "+5" gives a leverage of 5.
        if (records.count("CNY") != 0) {
            const account_fund_record& cny = records.at("CNY");
            EXPECT_EQ(cny.cash_balance, 0);
            EXPECT_EQ(cny.cash_transferable, 1500.25);
            EXPECT_EQ(cny.exchange_balance, 12.5);
            EXPECT_EQ(cny.leverage, 5);
        }
        if (records.count("USD") != 0) {
            EXPECT_EQ(records.at("USD").cash_balance, 300);
            // "BL":"0" is kept as a leverage of 0, not treated as unreadable.
            EXPECT_EQ(records.at("USD").leverage, 0);
        }
    }
}

// A bank that counts a C string's end into its replies' length, and encodes them into GBK
// after writing them, so that a name's trail byte 0x5C comes unescaped (王昞): the customer
// logs in, and the texts read as sent.
TEST_F(LoginDialog, RepliesEndingInANulWithTrailBytesThatAreBackslashesLogIn) {
    // A one-byte string holding NUL. Built with an explicit count, because a string built from the
    // literal "\0" would be empty.
    const std::string nul(1, '\0');
    // Makes a fault that replaces the operation's next reply body once.
    const auto replaced = [](const std::string& body) {
        return ts::fault{ts::fault_kind::replaced_body, body, {}, {}, 1};
    };
    server().faults().set(
        "login.do",
        replaced(R"({"jsontype":"1","jsoninfo":"登录成功","KHHM":"8880001","DLHM":"6600001",)"
                 R"("YZFS":"2","SCDLSJ":"琝","ZQTS":"王昞"})" +
                 nul));
    // The branch reply ends in NUL, CR LF and NUL, so trailing bytes after the JSON must not spoil
    // the parse.
    server().faults().set("brchCrm.do",
                          replaced(R"({"jsontype":"1","FHKY":"1"})" + nul + "\r\n" + nul));
    server().faults().set(
        "queryAccountInfo.do",
        replaced(R"({"jsontype":"1","array":[{"BZ":"CNY","CYE":"1500.25"}]})" + nul));
    ASSERT_TRUE(open());
    fill(first_customer, first_password, first_comm, "1234", 1);
    const attempt_outcome outcome = attempt();
    ASSERT_EQ(outcome.boxes.size(), 1u);
    // The ZQTS text is shown once, as the 0114 box, with the name HTML-escaped.
    EXPECT_EQ(outcome.boxes[0].text, message_text("0114", ui::html_escape("王昞").c_str()));
    ASSERT_TRUE(ui_test::serve_until([this] { return !dlg_->posted.empty(); }));
    EXPECT_EQ(dlg_->posted[0].first, WM_WORKER_DONE);
    const session_account_info& s = get_session_account_info();
    EXPECT_EQ(s.login_no, "6600001");
    // SCDLSJ becomes last_login_time and ZQTS becomes login_notice, both byte for byte as sent.
    EXPECT_EQ(s.last_login_time, "琝");
    EXPECT_EQ(s.login_notice, "王昞");
    EXPECT_TRUE(s.delivery_enabled.load());
    const auto cny = s.funds.find("CNY");
    ASSERT_TRUE(cny);
    EXPECT_DOUBLE_EQ(cny->cash_balance, 1500.25);
}

// must_change and verify_mode are what the server's login reply demands. notice is the box code
// expected first. kind is the wparam expected with WM_FORCE_PASSWORD_CHANGE. verify_mode_after is
// the session's verify mode afterwards.
struct change_row {
    const char* must_change;
    const char* verify_mode;
    const char* notice;  // the box shown first; null for none
    int kind;
    const char* verify_mode_after;
};

// Worked cases. A demanded change of the communication password turns mode "1" into "3". With both
// passwords demanded, mode "1" also becomes "3", but mode "2" stays "2". The expired-password text
// shows no box and posts kind 0.
TEST_F(LoginDialog, DemandedPasswordChangeKinds) {
    const change_row rows[] = {
        {"第一次登录需要修登录密码", "1", "0108", 1, "1"},
        {"登录密码需要修改", "2", "0108", 1, "2"},
        {"第一次登录需要修改通讯密码", "1", "0109", 2, "3"},
        {"第一次登录需要修改通讯密码和登录密码", "1", "0107", 3, "3"},
        {"第一次登录需要修改通讯密码和登录密码", "2", "0107", 3, "2"},
        {"密码已过期", "1", nullptr, 0, "1"},
    };
    ASSERT_TRUE(open());
    for (const change_row& row : rows) {
        SCOPED_TRACE(row.must_change);
        // The third argument is the login notice, left empty so that no notice box joins the
        // change box.
        server().trade().set_login_demands(first_customer, row.must_change, "", row.verify_mode);
        // Each row delays its own next login.do, so the wait indicator shows on every row.
        server().faults().set("login.do", spoiled(ts::fault_kind::delay));
        // Cleared so that posted[0] is this row's message, not one left from the row before.
        dlg_->posted.clear();
        // The password-change dialog the login opens is closed at once.
        dialog_script script;
        // The change dialog is cancelled at once. The session must then still hold only what the
        // login reply gave.
        script.on_next<dlg_modify_pwd>([](dlg_modify_pwd& d) { d.EndDialog(ui::IDCANCEL); });
        fill(first_customer, first_password, first_comm, "1234", 1);
        const attempt_outcome outcome = attempt();
        ASSERT_EQ(outcome.boxes.size(), row.notice != nullptr ? 1u : 0u);
        if (row.notice != nullptr) {
            EXPECT_EQ(outcome.boxes[0].text, box_text(row.notice));
        }
        EXPECT_TRUE(outcome.wait_shown);
        ASSERT_TRUE(ui_test::serve_until([this] { return !dlg_->posted.empty(); }));
        EXPECT_EQ(dlg_->posted[0].first, WM_FORCE_PASSWORD_CHANGE);
        // The posted message's second member carries the change kind.
        EXPECT_EQ(static_cast<int>(dlg_->posted[0].second), row.kind);
        EXPECT_TRUE(ui_test::serve_until([&script] { return script.done(); }));
        const session_account_info& s = get_session_account_info();
        EXPECT_EQ(s.verify_mode, row.verify_mode_after);
        EXPECT_EQ(s.login_no, "6600001");
        // Nothing else of the session is filled before the change.
        EXPECT_EQ(s.customer_no, "");
        // The dialog fetches a new picture after the change.
        ASSERT_TRUE(ui_test::serve_until([this] { return dlg_->picture_loaded.load(); }));
        // Waits for the picture fetch to end before the next row starts a login. The result is not
        // checked.
        ui_test::serve_until([this] { return !dlg_->picture_running(); });
    }
}

TEST_F(LoginDialog, LoginNoticeShownOnceBeforeTheDialogEnds) {
    // No change is demanded. The notice contains markup, so the box must show it escaped.
    server().trade().set_login_demands(first_customer, "", "今日<停市>", "2");
    ASSERT_TRUE(open());
    fill(first_customer, first_password, first_comm, "1234", 1);
    const attempt_outcome outcome = attempt();
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, message_text("0114", ui::html_escape("今日<停市>").c_str()));
    ASSERT_TRUE(ui_test::serve_until([this] { return !dlg_->posted.empty(); }));
    EXPECT_EQ(dlg_->posted[0].first, WM_WORKER_DONE);
}

// After a login, the customer who logged in moves to key 0 and the others follow in their earlier
// order. Its remember value becomes 0 because the box was not checked. Every entry is saved with
// logintype "2" and with empty passwords.
TEST_F(LoginDialog, RememberedUsersAreRenumberedAfterALogin) {
    ASSERT_TRUE(open());
    dlg_->remembered_users = {{0, {"8880002", "", "", 1, "1"}},
                              {1, {"7770001", "", "", 8, "1"}},
                              {2, {first_customer, "", "", 1, "1"}}};
    fill(first_customer, first_password, first_comm, "1234", 1);
    ASSERT_TRUE(attempt().boxes.empty());

    // A fresh dialog reads back what the first one wrote to the local database.
    CLoginDlg again;
    ASSERT_TRUE(again.open_local_db());
    ASSERT_TRUE(again.load_users());
    ASSERT_EQ(again.remembered_users.size(), 3u);
    EXPECT_EQ(again.remembered_users.at(0).username, first_customer);
    EXPECT_EQ(again.remembered_users.at(0).remember, 0);  // the box was not checked
    EXPECT_EQ(again.remembered_users.at(1).username, "8880002");
    EXPECT_EQ(again.remembered_users.at(1).remember, 1);
    EXPECT_EQ(again.remembered_users.at(2).username, "7770001");
    EXPECT_EQ(again.remembered_users.at(2).remember, 8);
    for (const auto& [key, entry] : again.remembered_users) {
        EXPECT_EQ(entry.logintype, "2");
        EXPECT_EQ(entry.userpwd, "");
        EXPECT_EQ(entry.usercommpwd, "");
    }
}

TEST_F(LoginDialog, RememberFlagDecidesWhatIsFilledIn) {
    // Values 8 and 1 both fill in the customer number and select the method at index 1. Only 0
    // leaves the field empty and selects index 0.
    for (const int remember : {8, 1, 0}) {
        SCOPED_TRACE(remember);
        {
            CLoginDlg seed;
            ASSERT_TRUE(seed.open_local_db());
            seed.remembered_users = {{0, {"8880002", "", "", remember, "2"}}};
            ASSERT_TRUE(seed.save_users());
        }
        ASSERT_TRUE(open());
        EXPECT_EQ(field_text(*dlg_, CLoginDlg::IDC_CUSTOMER_NO), remember != 0 ? "8880002" : "");
        auto* method = static_cast<ui::CComboBox*>(dlg_->GetDlgItem(CLoginDlg::IDC_VERIFY_METHOD));
        EXPECT_EQ(method->GetCurSel(), remember != 0 ? 1 : 0);
        // The dialog is dropped and deferred work is flushed, so the next flag starts with a new
        // dialog.
        dlg_.reset();
        ui_test::flush_deferred();
    }
}

TEST_F(LoginDialog, CertificateSigning) {
    ASSERT_TRUE(open());
    std::string signed_data;
    // The signer records what it was asked to sign and names a certificate. It returns 11 bytes:
    // two escape bytes and the nine letters, hence the explicit length.
    dlg_->sign = [&](const std::string& data, std::string& selector) {
        signed_data = data;
        selector = "CN=8880001,O=qrx test customers";
        return std::string("\x30\x82signature", 11);
    };
    // An empty communication password with 0 as the last argument selects signing. No commPwd
    // field is then sent, and the signed data is the customer number.
    fill(first_customer, first_password, "", "1234", 0);
    // The server checks the signature itself and refuses this stand-in one.
    const attempt_outcome sent = attempt();
    ASSERT_EQ(sent.boxes.size(), 1u);
    EXPECT_EQ(sent.boxes[0].text, wrap_message_text("证书签名无效"));
    EXPECT_EQ(signed_data, first_customer);
    const auto fields = fields_of(requests_to(PATH_LOGIN).back().target);
    EXPECT_EQ(fields.at("checkType"), "1");
    EXPECT_EQ(fields.count("commPwd"), 0u);
    // The certLicence field is the signer's bytes, base64-encoded.
    EXPECT_EQ(fields.at("certLicence"), "MIJzaWduYXR1cmU=");
    // The login was refused, so the signer's certificate name is not kept in the session.
    EXPECT_EQ(get_session_account_info().cert_selector, "");

    // A std::string thrown by the signer is trimmed, escaped and shown as 0113. Any other thrown
    // value shows 0104.
    const struct {
        std::function<std::string(const std::string&, std::string&)> signer;
        std::string message;
    } failures[] = {
        {[](const std::string&, std::string&) -> std::string {
             throw std::string(" 已取消<选择> ");
         },
         message_text("0113", ui::html_escape("已取消<选择>").c_str())},
        {[](const std::string&, std::string&) -> std::string { throw 0; }, box_text("0104")},
    };
    for (const auto& failure : failures) {
        dlg_->sign = failure.signer;
        // The code is left empty, yet the boxes are the signing ones, so signing is checked before
        // the code. No wait and no picture fetch follow.
        fill(first_customer, first_password, "", "", 0);
        const attempt_outcome outcome = attempt();
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, failure.message);
        EXPECT_FALSE(outcome.wait_shown);
        EXPECT_EQ(outcome.pictures_fetched, 0);
    }
}

// "个人密匣" through the real signing control and the customers' PKCS#12 files in the user's
// folder; the server checks the signature itself.
TEST_F(LoginDialog, PersonalVaultSignsWithTheCustomersCertificate) {
    ASSERT_TRUE(open());
    // Fills the form for signing, then polls every millisecond and answers each signing dialog as
    // it appears. seen and answered track which dialogs were handled. The timer stops when the
    // lambda returns after run_login.
    const auto attempt_answering = [this](const signing_test::answers& answers) {
        fill(first_customer, first_password, "", picture_code, 0);
        signing_test::seen seen;
        std::set<ui::HWND> answered;
        QTimer signing_dialogs;
        signing_dialogs.setInterval(1);
        QObject::connect(&signing_dialogs, &QTimer::timeout,
                         [&] { signing_test::answer_shown_dialog(answers, seen, answered); });
        signing_dialogs.start();
        return watch([this] { dlg_->run_login(); });
    };

    // No certificate at all: the control's own failure, before the code is looked at.
    const attempt_outcome none = attempt_answering({});
    ASSERT_EQ(none.boxes.size(), 1u);
    EXPECT_EQ(none.boxes[0].text, box_text("0104"));
    EXPECT_TRUE(requests_to(PATH_LOGIN).empty());

    // The server's customer certificate files are copied into the user's certificate folder, which
    // the signing control searches.
    const std::filesystem::path certs = folders_.root() / "config" / "qrx" / "certs";
    create_private_directories(certs);
    for (const auto& [customer, file] : server().pki().customer_cert_files) {
        std::filesystem::copy_file(file, certs / file.filename());
    }
    signing_test::answers cancel;
    // pick false cancels the control's choice, which is shown as 0113 with the control's own
    // cancel text.
    cancel.pick = false;
    const attempt_outcome cancelled = attempt_answering(cancel);
    ASSERT_EQ(cancelled.boxes.size(), 1u);
    EXPECT_EQ(cancelled.boxes[0].text,
              message_text("0113", ui::html_escape(platform::com::SIGN_CANCELLED_TEXT).c_str()));
    EXPECT_TRUE(requests_to(PATH_LOGIN).empty());

    // Picking the first certificate with the server's passphrase gives a signature the server
    // accepts, and its subject is kept as cert_selector.
    signing_test::answers pick;
    pick.pick_index = 0;
    pick.passphrase = server_->endpoints().customer_cert_passphrase;
    const attempt_outcome accepted = attempt_answering(pick);
    EXPECT_TRUE(accepted.boxes.empty());
    ASSERT_EQ(requests_to(PATH_LOGIN).size(), 1u);
    const auto fields = fields_of(requests_to(PATH_LOGIN).back().target);
    EXPECT_EQ(fields.at("checkType"), "1");
    EXPECT_EQ(fields.count("commPwd"), 0u);
    const session_account_info& session = get_session_account_info();
    EXPECT_EQ(session.customer_no, first_customer);
    EXPECT_EQ(session.cert_selector, "CN=8880001,O=qrx test customers");
}

// A picture that does not come, or does not decode, asks whether to fetch another: OK fetches
// again, Cancel leaves the dialog without a picture (or with the spoiled one).
TEST_F(LoginDialog, PictureFailuresAskToRetry) {
    // The start of every retry box: the 0116 text from the message table.
    const std::string asked = get_error_message().GetText("0116", true);
    const struct {
        const char* name;
        ts::fault_kind kind;
        int answer;
        std::string tail;  // empty: the transport's error, not compared
        int fetches;
        bool loaded;
    } rows[] = {
        {"no reply, retried", ts::fault_kind::reset, ui::IDOK, "", 2, true},
        {"no reply, given up", ts::fault_kind::reset, ui::IDCANCEL, "", 1, false},
        {"not a picture, retried", ts::fault_kind::not_json, ui::IDOK,
         "失败，请检查禾悦宝交易主站设置！", 2, true},
        {"not a picture, given up", ts::fault_kind::not_json, ui::IDCANCEL,
         "失败，请检查禾悦宝交易主站设置！", 1, true},
    };
    ASSERT_TRUE(open());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ts::fault f;
        f.kind = row.kind;
        f.count = 1;
        // The fault hits only one picture request, so the fetch after OK succeeds.
        server().faults().set("AddInYard/AddInImage", f);
        const std::size_t before = requests_to(PATH_ADD_IN_IMAGE).size();
        // watch answers the box with row.answer.
        const attempt_outcome outcome = watch([this] { dlg_->refresh_verify_image(); }, row.answer);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        const std::string& text = outcome.boxes[0].text;
        // The transport's own error text varies, so only the box's start and its closing full stop
        // are compared.
        if (row.tail.empty()) {
            EXPECT_EQ(text.rfind(wrap_message_text(asked), 0), 0u) << text;
            EXPECT_EQ(text.substr(text.size() - std::string("。").size()), "。");
        } else {
            EXPECT_EQ(text, box_text("0116", row.tail));
        }
        // OK and Cancel.
        EXPECT_NE(outcome.boxes[0].buttons.find('|'), std::string::npos);
        // The difference is cast to int so it compares with row.fetches, which may be 1 or 2.
        EXPECT_EQ(static_cast<int>(requests_to(PATH_ADD_IN_IMAGE).size() - before), row.fetches);
        EXPECT_EQ(dlg_->picture_loaded.load(), row.loaded);
    }
}

}  // namespace
}  // namespace frame_test
