#pragma once

// CInstantCloseDlg: "即时平仓" (dialog 152), one open position closed whole at the current
// price. The holdings page fills the presets from the clicked row and runs DoModal; the
// customer sees the position and the live close rate (in bold) and may change only the
// tolerance points. 确定 takes the trade road (trade_dlg.h) to "/insClose.do" and, on
// success, the receipt and the holdings tab.
//
// Threads: update_price may be called from any thread for the object's whole life, also after
// its window has gone: the close rate lives under a small lock and the label is repainted on
// the user-interface thread, one request at a time, without the caller waiting. The worker
// sends the close rate as it stands when it reads it, the value the label shows.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/static_ctrl.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/orders/trade_dlg.h"

class CInstantCloseDlg : public CTradeDlg {
public:
    enum { IDD = 152 };
    static constexpr int IDC_POINTS = 1004;
    static constexpr int IDC_CONTRACT = 1096;
    static constexpr int IDC_PRODUCT = 1097;
    static constexpr int IDC_POSITION_SIDE = 1098;
    static constexpr int IDC_OPEN_RATE = 1099;
    static constexpr int IDC_CLOSE_RATE = 1100;
    static constexpr int IDC_CLOSE_SIDE = 1101;
    static constexpr int IDC_LOTS = 1102;

    explicit CInstantCloseDlg(ui::CWnd* pParent = nullptr);
    ~CInstantCloseDlg() override;

    // The presets, filled from the position before DoModal.
    std::string contract_id;
    std::string tolerance_points;
    std::string close_side;     // the side that closes the position, "卖" or "买"
    std::string position_side;  // "买" or "卖"
    std::string open_rate;
    std::string product_code;
    std::string lots;  // the position's whole lots
    void preset_close_rate(const std::string& rate);

    // A pushed price: for the dialog's product the close rate becomes the sell price of a
    // bought position, else the buy price, with `decimals` decimals. Any thread.
    void update_price(const std::string& code, double sell, double buy, int decimals);
    std::string close_rate() const;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnBnClickedOk();
    ui::LRESULT OnRateChanged(ui::WPARAM, ui::LPARAM);

    trade_operation validate(std::string& message) override;
    void enable_controls() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    mutable std::mutex m_rate_lock;  // guards m_close_rate
    std::string m_close_rate;
    std::atomic<bool> m_repaint_pending{false};

    ui::CStatic m_close_rate_label;
    CNumEdit m_points_edit;
    ui::CFont m_rate_font;
};
