#pragma once

// CCloseOrderDlg: "平仓挂单" (dialog 154), the take-profit and stop-loss of one open position.
// The holdings page fills the presets from the clicked row and runs DoModal. Without a close
// order OK reads "新增" and places one ("/orClose.do"); with one it reads "变更" and modifies
// it ("/updateOr.do", orderType "1"), and 撤销 cancels it after a question. The position has
// none when it names none or both its rates read 0; blank rates leave the order it names.
// Each takes the trade road (trade_dlg.h) to its receipt; a session end ends the dialog with
// IDOK, as a success does, so that the page refreshes.
//
// Threads: as CCloseOrderFormDlg; the cancel question runs on the user-interface thread.

#include <string>
#include <vector>

#include "qrx_client/orders/close_order_form.h"

class CCloseOrderDlg : public CCloseOrderFormDlg {
    DECLARE_DYNAMIC(CCloseOrderDlg)

public:
    enum { IDD = 154 };

    explicit CCloseOrderDlg(ui::CWnd* pParent = nullptr);
    ~CCloseOrderDlg() override;

    // The presets besides the form's, filled from the position before DoModal.
    std::string contract_no;    // the position's contract
    std::string side;           // the position's side, "买" or "卖"
    std::string close_rate;     // the position's closing rate as the page shows it
    int focus_take_profit = 0;  // nonzero: the take-profit rate has the first focus

protected:
    bool sells() const override;
    ui::BOOL OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnBnClickedOk();
    void OnBnClickedCancelOrder();

    trade_operation validate(std::string& message) override;
    void run_trade() override;
    void enable_controls() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    // Places or modifies the close order: the checks and the send on the trade road.
    void run_order();
    // Cancels it: the send alone on the cancel road.
    void run_cancel();
};
