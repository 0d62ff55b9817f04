#pragma once

// dlg_transfer: "个人客户转账" (dialog 170) moves money between the customer's settlement
// account and the trading account of the RMB or the USD product (cash or exchange side). It
// shows the chosen account's figures from the session's fund records.
//
// A transfer runs on a worker thread of the dialog, one at a time, the form disabled from the
// confirmed question until the worker gives it back: the settlement password is
// encrypted under the server's key, the customer number and amount signed with the customer's
// certificate when the verification mode asks for it, and the request sent between begin_wait
// and end_wait. The password and amount fields are emptied after every send. The dialog
// cannot be closed while a transfer runs, except by the session end its own worker reports,
// which closes it as soon as that worker has returned. A transfer whose outcome is unknown
// (sent, but no readable reply) ends the dialog the same way after its message, with the
// controls left disabled, so it is never sent twice by mistake.

#include <atomic>
#include <string>

#include "platform/base/thread.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/inputs/num_edit.h"

class dlg_transfer : public ui::CDialog {
public:
    enum { IDD = 170 };
    static constexpr int IDC_TRANSFER_IN = 1001;
    static constexpr int IDC_TRANSFER_OUT = 1002;
    static constexpr int IDC_STATUS_LABEL = 1003;
    static constexpr int IDC_BALANCE_LABEL = 1004;
    static constexpr int IDC_PASSWORD = 1005;
    static constexpr int IDC_CASH_EXCHANGE = 1006;
    static constexpr int IDC_TRANSFERABLE_LABEL = 1007;
    static constexpr int IDC_AMOUNT = 1062;
    static constexpr int IDC_CUSTOMER_NO = 1098;
    static constexpr int IDC_FUND_CUSTOMER_NO = 1099;
    static constexpr int IDC_CURRENCY = 1100;
    static constexpr int IDC_STATUS = 1101;
    static constexpr int IDC_BALANCE = 1102;
    static constexpr int IDC_TRANSFERABLE = 1103;
    static constexpr int IDC_INTEREST = 1104;
    static constexpr int IDC_PRODUCT = 1150;

    explicit dlg_transfer(ui::CWnd* pParent = nullptr);
    // Waits, serving the user-interface thread, for a worker that is still finishing.
    ~dlg_transfer() override;

    // True while the worker thread of the last transfer has not returned.
    bool is_working() const;

    std::atomic<bool> busy{false};  // the controls are disabled for work in progress
    int crypt_mode = 3;             // the single-field layout of the password
    std::string modulus;            // the server's key, copied when the dialog is built

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;
    void OnTransferIn();
    void OnTransferOut();
    void OnClose();
    void OnOK() override;
    void OnCancel() override;
    void refresh_account_display();
    DECLARE_MESSAGE_MAP()

private:
    struct transfer_params {
        std::string type;  // "1" in, "2" out
        std::string amount;
        std::string password;
        std::string currency;
    };

    // Steps shared by both buttons: the gate and the checks; the rewritten amount, or false.
    bool check_fields(std::string& amount, std::string& password);
    bool usd_selected();
    void start_worker(transfer_params params);
    void enable_controls(bool enable);
    bool ask(const std::string& question);

    // Worker.
    void run_transfer(const transfer_params& params);
    bool pass_gate();
    // The signature the verification mode asks for (empty without one); false, with the
    // message shown, when signing fails.
    bool sign_request(const std::string& amount, std::string& accountIdE);
    void send(const transfer_params& params, const std::string& accountIdE,
              const std::string& password_cipher);

    platform::thread_handle m_worker;
    std::atomic<bool> m_close_when_done{false};  // the worker ends the dialog
    ui::CComboBox m_cashExchange;
    CNumEdit m_amount;
    ui::CEdit m_password;
    ui::CComboBox m_product;
};

// The main frame's transfer: the dialog modal over `parent`, from the calling worker thread.
void run_transfer_dialog(ui::CWnd* parent);
