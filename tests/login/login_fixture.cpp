/*
 * Drives the login dialog against an in-process test server. SetUp starts the server with a fixed
 * picture code and the running program's version, then trusts its certificate authority. It points
 * the trade and download defaults at the server's ports and clears the process-wide session state
 * an earlier test may have left. open creates the dialog with a fixed clock and waits for its
 * first picture. fill, attempt and watch run a login and report the boxes, whether the wait window
 * showed and how many pictures were fetched. requests_to and fields_of read the server's request
 * log.
 */
#include "tests/login/login_fixture.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/ui/core/wnd_widget.h"
#include "qrx_client/controls/dialogs/loading_dlg.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/version_text.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tools/testserver/wire.h"

namespace frame_test {

namespace ts = qrx::testserver;

namespace {

// Calls `seen` with each top-level window as it is shown, while it lives.
class show_watch final : public QObject {
public:
    // An application-wide event filter sees every Show event before its widget does, so even a
    // window that closes at once is noticed.
    explicit show_watch(std::function<void(QWidget*)> seen) : seen_(std::move(seen)) {
        QApplication::instance()->installEventFilter(this);
    }
    ~show_watch() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            seen_(static_cast<QWidget*>(object));
        }
        // Returning false lets every event go on to its widget unchanged.
        return false;
    }

private:
    std::function<void(QWidget*)> seen_;
};

}  // namespace

void LoginDialog::SetUp() {
    load_plugins_once();
    saved_defaults_ = get_server_defaults();
    server_dir_ = ts::make_temp_dir("qrx-login-server-");
    ts::server_options options;
    options.dir = server_dir_;
    options.fixed_code = picture_code;
    // The server publishes the running program's own version.
    options.version = get_file_version_text(nullptr);
    server_ = std::make_unique<ts::in_process_testserver>(options);
    ts::trust_test_ca(server_->endpoints().ca_file);

    server_defaults where = saved_defaults_;
    where.trade_server_host = "127.0.0.1";
    where.trade_server_port = std::to_string(server_->endpoints().trade);
    where.download_scheme = "http";
    where.download_host = "127.0.0.1";
    where.download_port = std::to_string(server_->endpoints().download);
    set_server_defaults(where);
    set_server_address(default_server_address());
    // The proxy is switched off so requests go straight to the local ports.
    set_proxy(0, "", 0, "", "");

    // Process-wide state of an earlier test belongs to its server.
    set_server_rsa_modulus("");
    get_simple_txn_adapter().clear_session_cookie();
    session_account_info& s = get_session_account_info();
    // Each string member of the session account is cleared through a pointer to it. The fund list
    // and the delivery flag are reset below.
    for (std::string* member :
         {&s.cert_selector, &s.wyid, &s.customer_no, &s.login_no, &s.customer_type, &s.region_no,
          &s.branch_no, &s.last_login_time, &s.login_notice, &s.zzchbz, &s.rmbzhbdzt,
          &s.verify_mode, &s.login_check_type}) {
        member->clear();
    }
    s.funds.replace({});
    s.delivery_enabled = false;
}

void LoginDialog::TearDown() {
    dlg_.reset();
    ui_test::flush_deferred();
    server_.reset();
    set_server_defaults(saved_defaults_);
    std::filesystem::remove_all(server_dir_);
}

bool LoginDialog::open() {
    dlg_ = std::make_unique<observed_login_dlg>();
    // The clock is fixed, so the time sent with picture requests is the same in every run.
    dlg_->local_time = [] {
        std::tm t{};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 5;
        t.tm_hour = 9;
        t.tm_min = 3;
        t.tm_sec = 7;
        return t;
    };
    if (!dlg_->Create(CLoginDlg::IDD)) {
        return false;
    }
    // Creation fails with false. Otherwise the message loop is served for up to 10000 until the
    // dialog reports its first picture; a timeout also gives false.
    return ui_test::serve_until([this] { return dlg_->picture_loaded.load(); }, 10000);
}

void LoginDialog::fill(const std::string& customer, const std::string& password,
                       const std::string& comm_password, const std::string& code, int method) {
    static_cast<CEditWnd*>(dlg_->GetDlgItem(CLoginDlg::IDC_CUSTOMER_NO))->SetText(customer);
    static_cast<CEditWnd*>(dlg_->GetDlgItem(CLoginDlg::IDC_LOGIN_PASSWORD))->SetText(password);
    static_cast<CEditWnd*>(dlg_->GetDlgItem(CLoginDlg::IDC_COMM_PASSWORD))->SetText(comm_password);
    static_cast<CEditWnd*>(dlg_->GetDlgItem(CLoginDlg::IDC_VERIFY_CODE))->SetText(code);
    auto* combo = static_cast<ui::CComboBox*>(dlg_->GetDlgItem(CLoginDlg::IDC_VERIFY_METHOD));
    // The method is a combo index, 1 unless the caller names another.
    combo->SetCurSel(method);
}

attempt_outcome LoginDialog::watch(const std::function<void()>& work, int answer) {
    attempt_outcome outcome;
    // Requests are counted before the attempt, so the count reported is only the difference this
    // attempt added.
    const std::size_t pictures_before = requests_to(PATH_ADD_IN_IMAGE).size();
    // Every show is seen, however briefly the window stays up on a loaded machine.
    show_watch look([&outcome](QWidget* widget) {
        // A shown widget counts only when the window object owning it is a loading dialog.
        if (dynamic_cast<CLoadingDlg*>(ui::detail::owner_of(widget)) != nullptr) {
            outcome.wait_shown = true;
        }
    });
    outcome.boxes = run_answering(work, answer);
    // A picture fetch the attempt started ends before the count.
    EXPECT_TRUE(ui_test::serve_until([this] { return !dlg_->picture_running(); }, 10000));
    outcome.pictures_fetched =
        static_cast<int>(requests_to(PATH_ADD_IN_IMAGE).size() - pictures_before);
    return outcome;
}

attempt_outcome LoginDialog::attempt(int answer) {
    return watch([this] { dlg_->run_login(); }, answer);
}

std::vector<ts::test_server::logged_request> LoginDialog::requests_to(const std::string& path) {
    std::vector<ts::test_server::logged_request> found;
    for (const auto& r : server().request_log()) {
        // A match at position 0 makes this a prefix test: "/a" matches both "/a?x=1" and "/ab".
        if (r.target.rfind(path, 0) == 0) {
            found.push_back(r);
        }
    }
    return found;
}

std::map<std::string, std::string> LoginDialog::fields_of(const std::string& target) {
    const auto at = target.find('?');
    // A target with no '?' is parsed as an empty query. A query that fails to parse gives an empty
    // map instead of an error.
    const auto fields = ts::parse_query(at == std::string::npos ? "" : target.substr(at + 1));
    return fields ? *fields : std::map<std::string, std::string>{};
}

std::string LoginDialog::box_text(const char* code, const std::string& tail) {
    // The tail is added to the code's text before wrapping, so it is laid out as part of the same
    // message.
    return wrap_message_text(get_error_message().GetText(code, true) + tail);
}

}  // namespace frame_test
