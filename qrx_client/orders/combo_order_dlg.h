#pragma once

// dlg_combo_order: "开仓（组合）挂单" (dialog 178), a new pending open order with optional
// automatic close conditions ("自动平仓条件"): a take-profit and a stop-loss rate that apply to
// the position once the order has opened it. The customer picks a product, a direction, the
// open rate and the lots, ticks and fills the conditions, and presses 确认. With a condition
// ticked the order goes to "/orcOpen.do" as a combined order ("组合挂单"); with none it is a
// plain pending open order to "/orOpen.do" ("开仓挂单"). Two labels show which take-profit and
// stop-loss rates the typed open rate allows. The main frame's command 239 fills the presets
// and runs it (run_combo_order_dialog).
//
// The dialog receives no pushed prices: the labels follow the live quote read as the open
// rate, the product or the direction changes.
//
// Threads: the worker reads the product box, the radios, the condition boxes and the spins
// through the window layer, and writes the range texts (members and labels) on the
// user-interface thread through it; everything else runs on the user-interface thread.

#include <string>
#include <vector>

#include "platform/kits/num_spin_ctrl.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/orders/order_ranges.h"
#include "qrx_client/orders/trade_dlg.h"
#include "qrx_client/session/frame_dialogs.h"

class dlg_combo_order : public CTradeDlg {
public:
    enum { IDD = 178 };
    static constexpr int IDC_PRODUCT = 1035;
    static constexpr int IDC_OPEN_RATE = 1036;
    static constexpr int IDC_TAKE_PROFIT = 1037;
    static constexpr int IDC_STOP_LOSS = 1038;
    static constexpr int IDC_OPEN_SPIN = 1040;
    static constexpr int IDC_TAKE_PROFIT_SPIN = 1041;
    static constexpr int IDC_STOP_LOSS_SPIN = 1042;
    static constexpr int IDC_SELL = 1063;
    static constexpr int IDC_BUY = 1064;
    static constexpr int IDC_LOTS = 1066;
    static constexpr int IDC_TAKE_PROFIT_CHECK = 1067;
    static constexpr int IDC_STOP_LOSS_CHECK = 1068;
    static constexpr int IDC_STOP_LOSS_RANGE = 1111;
    static constexpr int IDC_TAKE_PROFIT_RANGE = 1112;

    explicit dlg_combo_order(ui::CWnd* pParent = nullptr);
    ~dlg_combo_order() override;

    // The presets, filled by the creator before DoModal.
    std::vector<std::string> product_codes;  // offered, in this order
    std::string open_rate;  // the first product's customer sell price as a rate text
    std::string lots;       // exchanged with the lots field; what the worker checks and sends

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnCbnSelchangeProduct();
    void OnBnClickedSell();
    void OnBnClickedBuy();
    void OnEnChangeOpenRate();
    void OnBnClickedTakeProfit();
    void OnBnClickedStopLoss();
    void OnBnClickedOk();

    trade_operation validate(std::string& message) override;
    void enable_controls() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    // A product change (full) or a direction change: the labels follow; a product change also
    // puts the product's decimals, its live price of the checked side and its default lots
    // into the fields.
    void refresh_product(bool full);
    // The three rate fields and their spins with `decimals` places, each showing `rate`; an
    // empty rate empties them.
    void set_rate_fields(int decimals, const std::string& rate);
    // Both range texts and labels; on the user-interface thread whoever calls.
    void show_ranges(const condition_ranges& ranges, int decimals);
    // The product box's code: the first six characters of its item.
    std::string product_code() const;
    bool combined() const { return &road() == &trade_roads::combo_order; }
    trade_operation validate_combo_order(std::string& message);
    trade_operation validate_open_order(std::string& message);

    // The condition states, kept in step with the boxes; user-interface thread.
    bool m_tp_checked = false;
    bool m_sl_checked = false;
    // The range texts the labels show; user-interface thread.
    std::string m_tp_range_text;
    std::string m_sl_range_text;

    ui::CComboBox m_product_box;
    ui::CButton m_sell_radio;
    ui::CButton m_tp_check;
    ui::CButton m_sl_check;
    CNumEdit m_open_edit;
    CNumEdit m_tp_edit;
    CNumEdit m_sl_edit;
    CNumEdit m_lots_edit;
    ui::CNumSpinCtrl m_open_spin;
    ui::CNumSpinCtrl m_tp_spin;
    ui::CNumSpinCtrl m_sl_spin;
};

// Command 239's dialog with the frame's presets, modal without a parent.
void run_combo_order_dialog(const order_presets& presets);
