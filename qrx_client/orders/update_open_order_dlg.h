#pragma once

// CUpdateOpenOrderDlg: "开仓挂单修改" (dialog 160), a new trigger rate for a pending open order
// that still waits. It shows the order's number, product, direction and lots as the
// pending-order page's row gives them, and takes the new rate, which must not be the live
// price of the order's side and must lie in the pending band on its side of it (as for a new
// order); 确定 sends the change to "/updateOr.do" as an open order's. The checks run inside
// the worker: the gate first (busy is never set when it fails), then busy, the checks (a
// failed one clears busy; a refused rate puts the focus on the rate's spin), and the wait
// indicator only around the send; the hourglass shows for the worker's whole run. A refusal
// by the server is shown and then ends the dialog with IDOK, as success does after the
// receipt, so that the page is queried again.
//
// Threads: the worker reads the rate spin through the window layer and the presets, which
// the creator fills before DoModal and nothing changes afterwards.

#include <string>

#include "platform/kits/num_spin_ctrl.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/orders/trade_dlg.h"

class CUpdateOpenOrderDlg : public CTradeDlg {
public:
    enum { IDD = 160 };
    static constexpr int IDC_RATE = 1068;
    static constexpr int IDC_RATE_SPIN = 1069;
    static constexpr int IDC_ORDER_NO = 1103;
    static constexpr int IDC_PAIR = 1104;
    static constexpr int IDC_DIRECTION = 1105;
    static constexpr int IDC_LOTS = 1106;

    explicit CUpdateOpenOrderDlg(ui::CWnd* pParent);
    ~CUpdateOpenOrderDlg() override;

    // The presets, from the order's row before DoModal.
    std::string order_no;
    std::string pair;
    std::string direction;  // "买" or "卖"
    std::string lots;
    std::string open_rate;  // the rate the field starts with

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnBnClickedOk();

    void run_trade() override;
    void enable_controls() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    CNumEdit m_rate_edit;
    ui::CNumSpinCtrl m_rate_spin;
};
