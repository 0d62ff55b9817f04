#pragma once

// CComboOrderUpdateDlg: "组合挂单修改" (dialog 162), a pending combined order changed: its open
// trigger rate and the take-profit and stop-loss that close the position it opens. The
// pending-order page fills the presets from the clicked row and runs DoModal; 确定 checks the
// input on the worker and sends one modification ("/updateOr.do", orderType "2") between
// begin_wait and end_wait, and on success shows the receipt and ends with IDOK. The two range
// labels follow the typed open rate.
//
// The dialog receives no pushed prices: the labels follow the live quote read as the open rate
// changes.
//
// Threads: the worker reads the rate fields and the condition boxes through the window layer,
// shows its messages and the receipt there, and writes the range labels and the focus on the
// user-interface thread through it.

#include <string>

#include "platform/kits/num_spin_ctrl.h"
#include "platform/ui/controls/button.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/orders/order_ranges.h"
#include "qrx_client/orders/trade_dlg.h"

class CComboOrderUpdateDlg : public CTradeDlg {
    DECLARE_DYNAMIC(CComboOrderUpdateDlg)

public:
    enum { IDD = 162 };
    static constexpr int IDC_OPEN_RATE = 1036;
    static constexpr int IDC_TAKE_PROFIT = 1037;
    static constexpr int IDC_STOP_LOSS = 1038;
    static constexpr int IDC_OPEN_SPIN = 1040;
    static constexpr int IDC_TAKE_PROFIT_SPIN = 1041;
    static constexpr int IDC_STOP_LOSS_SPIN = 1042;
    static constexpr int IDC_TAKE_PROFIT_CHECK = 1067;
    static constexpr int IDC_STOP_LOSS_CHECK = 1068;
    static constexpr int IDC_ORDER_NO = 1103;
    static constexpr int IDC_PAIR = 1104;
    static constexpr int IDC_DIRECTION = 1105;
    static constexpr int IDC_STOP_LOSS_RANGE = 1111;
    static constexpr int IDC_TAKE_PROFIT_RANGE = 1112;

    explicit CComboOrderUpdateDlg(ui::CWnd* pParent = nullptr);
    ~CComboOrderUpdateDlg() override;

    // The presets, filled from the clicked row before DoModal.
    int focus_field = 0;  // the first focus: 0 open rate, 1 take-profit, 2 stop-loss (ticked)
    std::string order_no;
    std::string pair;
    std::string direction;  // "买" or "卖"; any other text counts as buying
    std::string lots;
    std::string open_rate;
    std::string take_profit;  // "0" when none
    std::string stop_loss;    // "0" when none

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnEnChangeOpenRate();
    void OnBnClickedTakeProfit();
    void OnBnClickedStopLoss();
    void OnBnClickedOk();

    // The checks inside the worker, then the modification.
    void run_trade() override;
    void enable_controls() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    bool buying() const { return direction != "卖"; }
    // The open-rate field's text read as a number. Any thread.
    double typed_open_rate() const;
    // Both range labels; on the user-interface thread whoever calls.
    void show_ranges(const condition_ranges& ranges, int decimals);
    // The checks of the input after the gate, in their order; false with the failing one's
    // message, `focus_open_rate` set when the open rate itself is wrong. Fills the values sent.
    bool check_input(std::string& message, bool& focus_open_rate, std::string& direct,
                     std::string& pay1, std::string& lose1, std::string& pay2, std::string& lose2);

    // The condition states, kept in step with the boxes; user-interface thread.
    bool m_tp_enabled = false;
    bool m_sl_enabled = false;

    ui::CButton m_tp_check;
    ui::CButton m_sl_check;
    CNumEdit m_open_edit;
    CNumEdit m_tp_edit;
    CNumEdit m_sl_edit;
    ui::CNumSpinCtrl m_open_spin;
    ui::CNumSpinCtrl m_tp_spin;
    ui::CNumSpinCtrl m_sl_spin;
};
