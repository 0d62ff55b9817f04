#pragma once

// dlg_modify_pwd: "修改密码" (template 134) changes the login password or the communication
// password at the server. The login dialog opens it when the server demands a change at the
// first login (from_login, with set() giving the due kind); the main window's menu opens it
// for a change of the customer's own accord.
//
// Each change runs on a worker thread of the dialog, one at a time, between begin_wait and
// end_wait: the texts are checked, both passwords encrypted under the server's key (the new
// one first) and sent with change_password, unless the frame refuses the send
// (road_may_send): then nothing is sent and the dialog ends cancelled. A success is followed
// by the messages and the choice of the next kind that the rules give (modify_pwd_rules.h).
// The outcome of every change sent is logged (log_operation), never a password. The password
// fields are emptied after every attempt, and the texts read from them are wiped. The dialog
// cannot be left while a change runs.

#include <atomic>
#include <string>

#include "platform/base/thread.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs/dialog.h"

class dlg_modify_pwd : public ui::CDialog {
public:
    enum { IDD = 134 };
    static constexpr int IDC_OLD_PWD = 1005;
    static constexpr int IDC_NEW_PWD = 1006;
    static constexpr int IDC_CONFIRM_PWD = 1007;
    static constexpr int IDC_LOGIN_NO = 1097;
    static constexpr int IDC_KIND = 1144;
    static constexpr int IDC_RULE = 1148;

    explicit dlg_modify_pwd(ui::CWnd* pParent = nullptr);
    // Waits, serving the user-interface thread, for a worker that is still finishing.
    ~dlg_modify_pwd() override;

    // The kind of change the login demands: 1 only the login password, 2 only the
    // communication password, 0 every password the customer has; other values are ignored.
    void set(int kind);

    // True while the worker thread of the last change has not returned.
    bool is_working() const;

    std::atomic<bool> busy{false};  // a change runs: the controls are disabled
    int due_kind = 0;
    int crypt_mode = 2;  // the two-field layout of the password fields
    std::string login_no;
    bool from_login = false;
    std::atomic<int> changed{0};

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose();
    void OnKindChange();
    ui::LRESULT OnWorkerDone(ui::WPARAM, ui::LPARAM);
    ui::LRESULT OnSelectKind(ui::WPARAM index, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The leave test of Cancel, Escape and the close box.
    void try_leave();
    // Selects the kind in the combo box and applies its rule text and limits.
    void select_kind(int index);
    void apply_kind();
    bool has_comm_password() const;

    // Worker.
    void run_change();
    // The menu's change needs the trade connection: false, with the message shown, without it.
    bool pass_menu_gate();
    enum class change_result { changed, failed, not_sent };
    // The check and the exchange: changed; failed with the text to show; not_sent when the
    // frame refused the send.
    change_result check_and_send(std::string& error);
    void enable_controls(bool enable);
    void empty_fields();
    void after_success();

    platform::thread_handle m_worker;
    std::atomic<int> m_kind{0};  // the combo's selection, for the worker
    ui::CComboBox m_kindBox;
    ui::CEdit m_oldPwd;
    ui::CEdit m_newPwd;
    ui::CEdit m_confirmPwd;
};
