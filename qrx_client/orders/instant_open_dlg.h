#pragma once

// CInstantOpenDlg: "即时开仓" (dialog 146), a position opened at the current price. The
// customer picks a product and a direction, sees the live rate of that direction and how many
// lots the account affords, types the lots and the tolerance points and presses 确定, which
// takes the trade road (trade_dlg.h) to "/insOpen.do" and, on success, the receipt and the
// holdings tab. Its creators (the main frame's command 236 and a price tile's click) fill the
// presets and run DoModal; the tile's dialog fixes the product and the direction.
//
// Threads: set_rates and get_product may be called from any thread for the object's whole
// life, also after its window has gone. The rate texts live under a small lock; set_rates
// stores them and asks for one repaint of the rate label at a time, never waiting for the
// user-interface thread. The worker sends the rate the label shows when it reads it.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/static_ctrl.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/orders/trade_dlg.h"
#include "qrx_client/session/frame_dialogs.h"

class CInstantOpenDlg : public CTradeDlg {
public:
    enum { IDD = 146 };
    static constexpr int IDC_HINT = 1001;
    static constexpr int IDC_PRODUCT = 1035;
    static constexpr int IDC_SELL = 1063;
    static constexpr int IDC_BUY = 1064;
    static constexpr int IDC_RATE = 1065;
    static constexpr int IDC_LOTS = 1066;
    static constexpr int IDC_POINTS = 1070;

    explicit CInstantOpenDlg(ui::CWnd* pParent);
    ~CInstantOpenDlg() override;

    // The presets, filled by the creator before DoModal.
    std::vector<std::string> product_list;  // codes offered, in order
    int direction = 1;                      // 1 卖出, any other 买入
    std::string lots_text;
    std::string points_text;
    bool free_choice = true;  // false: product and direction fixed
    void preset_rates(const std::string& sell, const std::string& buy);

    // The customer's new sell and buy rates of the product. Any thread.
    void set_rates(const std::string& sell, const std::string& buy);
    // The code of the product chosen now (the first 6 characters of its box). Any thread.
    std::string get_product() const;
    // The affordable-lots hint, from the rates and the account's funds; none while the rates,
    // a lot's dollar worth or the funds are not known, and for an account without a fund
    // record. Made again at each tick of the product. User-interface thread.
    void update_max_lots();

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnCbnSelchangeProduct();
    void OnBnClickedSell();
    void OnBnClickedBuy();
    void OnBnClickedOk();
    ui::LRESULT OnRatesChanged(ui::WPARAM, ui::LPARAM);

    trade_operation validate(std::string& message) override;
    void enable_controls() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    // The rate of the checked direction, into the rate text; then shown. User-interface thread.
    void show_rate_of_direction();
    std::string rate_text() const;
    // Whether the sell and buy rate texts are a price (both above 0).
    bool has_rates() const;
    // The hint's text; empty when the lots cannot be known.
    std::string max_lots_hint() const;

    mutable std::mutex m_rates_lock;  // guards the four texts below
    std::string m_sell_rate;
    std::string m_buy_rate;
    std::string m_rate;     // the checked direction's rate, which the label shows
    std::string m_product;  // the product box's code
    std::atomic<bool> m_sell_checked{true};
    bool m_preset_sell = true;  // the preset direction, fixed when free choice is off
    std::atomic<bool> m_repaint_pending{false};

    ui::CComboBox m_product_box;
    ui::CButton m_sell_radio;
    ui::CStatic m_rate_label;
    CNumEdit m_lots_edit;
    CNumEdit m_points_edit;
    ui::CFont m_rate_font;
};

// The dialog with the frame's presets, as the frame's order dialogs make it.
std::unique_ptr<instant_open_dialog> make_instant_open_dialog(ui::CWnd* parent,
                                                              const order_presets& presets);
