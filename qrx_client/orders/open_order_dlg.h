#pragma once

// dlg_open_order: "开仓挂单" (dialog 176), a new pending open order. The customer picks a
// product, a direction, a trigger rate away from the current price and the lots, and presses
// 确定, which takes the trade road (trade_dlg.h) to "/orOpen.do": the rate must not be the
// live price of the chosen side and must lie in the pending band on its side of it; a buy
// below or a sell above the price waits as a limit (payOffRate), the others as a stop
// (loseRate). On success the receipt shows and the pending-orders tab is asked for. The
// main frame's command 235 fills the presets and runs it (run_open_order_dialog).
//
// The dialog receives no pushed prices: the rates it shows are the snapshots of the presets
// and of the last product change; only 确定 reads the live quote.
//
// Threads: the worker reads the product box, the radios, the rate spin and the lots field
// through the window layer; everything else runs on the user-interface thread.

#include <string>
#include <vector>

#include "platform/kits/num_spin_ctrl.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/orders/trade_dlg.h"
#include "qrx_client/session/frame_dialogs.h"

class dlg_open_order : public CTradeDlg {
public:
    enum { IDD = 176 };
    static constexpr int IDC_PRODUCT = 1035;
    static constexpr int IDC_SELL = 1063;
    static constexpr int IDC_BUY = 1064;
    static constexpr int IDC_LOTS = 1066;
    static constexpr int IDC_RATE = 1068;
    static constexpr int IDC_RATE_SPIN = 1069;

    explicit dlg_open_order(ui::CWnd* pParent);
    ~dlg_open_order() override;

    // The presets, filled by the creator before DoModal.
    std::vector<std::string> product_codes;  // offered, in this order
    int direction = 1;                       // 1 卖出, 2 买入
    std::string default_lots;
    std::string buy_rate;   // the first product's customer buy price as a rate text
    std::string sell_rate;  // and its sell price

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnCbnSelchangeProduct();
    void OnBnClickedSell();
    void OnBnClickedBuy();
    void OnBnClickedOk();

    trade_operation validate(std::string& message) override;
    void enable_controls() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    // The rate field and its spin with `decimals` places, showing `rate`.
    void set_rate_field(int decimals, const std::string& rate);
    // The rate text in the field, with the spin's places; an empty text empties the field.
    void show_rate(const std::string& rate);

    ui::CComboBox m_product_box;
    ui::CButton m_sell_radio;
    CNumEdit m_rate_edit;
    ui::CNumSpinCtrl m_rate_spin;
    CNumEdit m_lots_edit;
};

// Command 235's dialog with the frame's presets, modal without a parent.
void run_open_order_dialog(const order_presets& presets);
