#pragma once

// CLoginDlg: the login window (template 130). It owns the local settings database of the login
// (the proxy row, the two servers and the remembered customer numbers, all in "qrx.db" in the
// data folder, reached through the host's "isqlite3_db"), fetches the verification picture,
// runs the login on a worker and hands over to the updater.
//
// The settings operations run on the dialog's user-interface thread, save_users on the login
// thread; nothing else uses the database meanwhile. Each one obtains and releases its own
// database reference. A database failure is shown as "2401" over the dialog.
//
// Threads: the picture, the login (one at a time) and the update check, each in a worker slot.
// They reach the window only through the thread-safe calls of the window layer and posted
// messages. The destructor asks them to stop, drops what they still fetch, and waits for them
// while the user-interface thread keeps serving, so none outlives the dialog.

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <json/value.h>

#include "include/interface/isqlite3_db.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/inputs/button_it.h"
#include "qrx_client/controls/inputs/check_box_it.h"
#include "qrx_client/controls/inputs/combo_box_it.h"
#include "qrx_client/controls/inputs/edit_wnd.h"
#include "qrx_client/controls/statics/valid_img_static.h"
#include "qrx_client/session/window_messages.h"

// One remembered customer number, a row of "usersinfo".
struct login_user_record {
    std::string username;
    std::string userpwd;      // always empty
    std::string usercommpwd;  // always empty
    int remember = 0;         // bit 0 (or bit 3): fill the number in at start
    std::string logintype = "1";
};

// The path of the verification picture requested at `time`: the blank-padded local time,
// percent-encoded, as "imageId".
std::string verify_image_path(const std::tm& time);

// Signs `data` with the customer's certificate; `selector` in: the certificate to preselect,
// out: the identity of the one chosen. Throws as sign_with_certificate does.
using certificate_signer =
    std::function<std::string(const std::string& data, std::string& selector)>;

class CLoginDlg : public ui::CDialog {
public:
    enum { IDD = 130 };
    static constexpr int IDC_LOGIN = 1000;
    static constexpr int IDC_NET_SETTINGS = 1025;
    static constexpr int IDC_REMEMBER = 1067;
    static constexpr int IDC_VERIFY_IMAGE = 1078;
    static constexpr int IDC_CUSTOMER_KIND = 1079;
    static constexpr int IDC_VERIFY_METHOD = 1144;
    static constexpr int IDC_MINIMIZE = 1176;
    static constexpr int IDC_CUSTOMER_NO = 101;
    static constexpr int IDC_LOGIN_PASSWORD = 102;
    static constexpr int IDC_COMM_PASSWORD = 103;
    static constexpr int IDC_VERIFY_CODE = 104;

    // Layout, in pixels.
    static constexpr int form_top = 95;
    static constexpr int form_left = 265;
    static constexpr int field_width = 180;
    static constexpr int row_height = 27;
    static constexpr int row_step = 32;
    static constexpr int dialog_width = 547;
    static constexpr int dialog_height = 350;

    explicit CLoginDlg(ui::CWnd* pParent = nullptr);
    ~CLoginDlg() override;

    // The login as the login thread runs it (do_login, then the outcome shown and posted).
    void run_login();
    // One attempt: 0 failed (message: what to show), 1 the server demands a password change
    // (message: its text), 2 logged in.
    int do_login(std::string& message);
    // The members of a login reply that the session keeps.
    void store_login_reply(const Json::Value& reply);

    // Starts the picture thread unless one is running (a click on the picture).
    void OnStnClickedVerifyImage();
    // On the picture thread: fetches a picture, asking to retry after a failure.
    void refresh_verify_image();
    // One fetch; false when the request failed.
    bool load_verify_image();

    // Opens (or creates) "qrx.db" in the data folder and loads the proxy row into cfg_mgr,
    // writing the default row when the table is missing. False, after "0001" or "0002", when
    // the database is missing or cannot be opened; true otherwise, also after a database error.
    bool open_local_db();
    // The two servers from "netsetting" into server_address, or the built-in ones when the
    // table is missing or empty. False only without a database.
    bool load_net_settings();
    // The rows of "usersinfo" into remembered_users, the first row of each idx winning. False
    // only without a database.
    bool load_users();
    // Replaces the rows of "usersinfo" by remembered_users, in one transaction; true when it
    // was committed.
    bool save_users();
    // Replaces the row of "netsetting" by server_address; true when it was written.
    bool save_net_settings();
    // Replaces the row of "proxy" by cfg_mgr's proxy settings, the password protected; true
    // when it was written.
    bool save_proxy_settings();

    // The update thread's work: when a newer version is published, hands over to the updater
    // (updater_handover.h) and posts WM_CLOSE to `dialog`, so that the program ends.
    void launch_updater(ui::HWND dialog);

    // The remembered customer numbers by idx (0: the last one who logged in).
    std::map<int, login_user_record> remembered_users;

    // A picture fetch is under way.
    bool picture_running() const { return picture_worker_.running.load(); }
    bool login_worker_running() const { return login_worker_.running.load(); }

    // The last picture fetch delivered bytes.
    std::atomic<bool> picture_loaded{false};
    // A login procedure is under way.
    std::atomic<bool> login_running{false};
    // The password-block layout of the login (crypt_helper's encrypt_pair).
    int crypt_mode = 2;
    // The server's RSA modulus as the dialog last saw it.
    std::string modulus_copy;

    // The local time of the picture request; replaceable for tests.
    std::function<std::tm()> local_time;
    // The certificate signing of "个人密匣"; replaceable for tests.
    certificate_signer sign;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;
    ui::BOOL OnInitDialog() override;

    void OnBnClickedLogin();
    void OnBnClickedNetSettings();
    void OnLButtonDown(ui::UINT flags, ui::CPoint point);
    void OnBnClickedClose();
    void OnCbnSelchangeVerifyMethod();
    void OnBnClickedRemember();
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    void OnBnClickedMinimize();
    ui::LRESULT OnWorkerDone(ui::WPARAM, ui::LPARAM);
    ui::LRESULT OnForcePasswordChange(ui::WPARAM kind, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // One worker thread of the dialog; `running` holds from its start to its last statement.
    // `again` (under workers_mutex_) asks a running worker for one more round.
    struct worker_slot {
        std::thread thread;
        std::atomic<bool> running{false};
        bool again = false;
    };
    // Starts `work` in `slot` unless the dialog is ending; an ended thread left in the slot
    // is joined. While the slot's worker runs, nothing starts, and `again_when_running` has
    // it run `work` once more when it ends. False when nothing was started.
    bool start_worker(worker_slot& slot, void (CLoginDlg::*work)(),
                      bool again_when_running = false);
    // A worker thread's body: `work`, and again while asked to before it ended.
    void run_worker(worker_slot& slot, void (CLoginDlg::*work)());
    // The update thread's work.
    void run_update_check();
    // Starts an update check, or has the running one check again when it ends.
    void start_update_check();
    bool stopping() const { return stopping_.load(); }

    // The outcome of an ended attempt after the password fields were emptied.
    void report_login_result(int result, const std::string& message);
    // Waits while a picture fetch runs, so that the attempt sends that picture's cookie.
    void wait_for_picture_fetch();
    // The text of a field, from any thread.
    std::string field_text(CEditWnd& field) const;
    void focus_field(CEditWnd& field);
    void empty_password_fields();
    // The customer number just used as entry 0, the others renumbered after it; then saved.
    void remember_user(const std::string& customer_no, const std::string& check_type);

    void create_fields();
    void lay_out();
    void load_skin();
    void show_remembered_user();
    void move_focus_on_tab(int from);

    worker_slot picture_worker_;
    worker_slot login_worker_;
    worker_slot update_worker_;
    std::mutex workers_mutex_;           // guards starting workers and the slots' threads
    std::atomic<bool> stopping_{false};  // the dialog is ending: workers give up

    ui::CComboBox m_customerKind;
    valid_img_static m_verifyImage;
    CButtonIT m_login;
    CButtonIT m_close;
    CButtonIT m_minimize;
    CButtonIT m_netSettings;
    std::unique_ptr<Gdiplus::Image> background_;
    std::unique_ptr<Gdiplus::Image> logo_;
    std::unique_ptr<Gdiplus::Image> line_;
    std::u16string title_;
    CComboBoxIT m_verifyMethod;
    CCheckBoxIT m_remember;
    // The four fields, made at run time through the field's runtime class.
    std::unique_ptr<CEditWnd> m_commPasswordField = ui::create_object<CEditWnd>();
    std::unique_ptr<CEditWnd> m_customerNoField = ui::create_object<CEditWnd>();
    std::unique_ptr<CEditWnd> m_loginPasswordField = ui::create_object<CEditWnd>();
    std::unique_ptr<CEditWnd> m_verifyCodeField = ui::create_object<CEditWnd>();
    CEditWnd& m_commPassword = *m_commPasswordField;
    CEditWnd& m_customerNo = *m_customerNoField;
    CEditWnd& m_loginPassword = *m_loginPasswordField;
    CEditWnd& m_verifyCode = *m_verifyCodeField;

    // Runs `work` on a fresh database reference: false without a database; `failed` when
    // `work` throws, after "2401" with the database's text for a database exception.
    bool run_database(const char* operation, bool failed,
                      const std::function<bool(vex::tt::isqlite3_db&)>& work);
};
