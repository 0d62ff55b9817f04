#pragma once

// CCloseOrderFormDlg: what the two take-profit / stop-loss dialogs share, the one on a
// position (CCloseOrderDlg) and the one on a pending close order (CCloseOrederUpdateDlg). Each
// condition has a check box, a rate edit with its spin and the range its rate must lie in; the
// ranges are the pending-order bands around the price the close order deals at (the sell
// price when it sells, the buy price when it buys): the stop-loss in the band on the losing
// side, the take-profit in the band on the winning side. The ranges follow the pushed prices
// of the dialog's pair.
//
// Threads: update_price may be called from any thread for the object's whole life, also after
// its window has gone: the range texts live under a small lock and the statics are repainted
// on the user-interface thread, one request at a time, without the caller waiting. The
// condition flags are atomic: the check boxes write them, the workers read them.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/num_spin_ctrl.h"
#include "platform/ui/controls/button.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_ranges.h"
#include "qrx_client/orders/trade_dlg.h"

// The take-profit and stop-loss ranges of a close order, each [low, high].
struct close_order_ranges {
    double stop_loss_low = 0, stop_loss_high = 0;
    double take_profit_low = 0, take_profit_high = 0;
};

// The ranges around `reference` (the price the order deals at) with `decimals` decimals: an
// order that sells loses below the price and wins above it; one that buys the other way round.
close_order_ranges close_ranges(const std::string& pair, double reference, int decimals,
                                bool sells);

class CCloseOrderFormDlg : public CTradeDlg {
public:
    static constexpr int IDC_CANCEL_ORDER = 1025;
    static constexpr int IDC_STOP_LOSS_BOX = 1067;
    static constexpr int IDC_TAKE_PROFIT_BOX = 1068;
    static constexpr int IDC_STOP_LOSS = 1069;
    static constexpr int IDC_STOP_LOSS_SPIN = 1070;
    static constexpr int IDC_TAKE_PROFIT = 1071;
    static constexpr int IDC_TAKE_PROFIT_SPIN = 1072;
    static constexpr int IDC_OPEN_RATE = 1102;
    static constexpr int IDC_NUMBER = 1103;  // the contract, or the order's number
    static constexpr int IDC_PAIR = 1104;
    static constexpr int IDC_LOTS = 1106;
    static constexpr int IDC_SIDE = 1110;
    static constexpr int IDC_STOP_LOSS_RANGE = 1111;
    static constexpr int IDC_TAKE_PROFIT_RANGE = 1112;

    ~CCloseOrderFormDlg() override;

    // The presets, filled before DoModal.
    std::string pair;                     // product code, "EURUSD"
    std::string open_rate;                // shown only
    std::string lots;                     // sent with a modification
    std::string stop_loss;                // of the existing close order, "0" when none
    std::string take_profit;              // of the existing close order, "0" when none
    std::string order_no;                 // the close order's number; empty when there is none
    std::atomic<bool> sl_enabled{false};  // stop-loss condition ticked
    std::atomic<bool> tp_enabled{false};  // take-profit condition ticked

    // A pushed price: for the dialog's pair both ranges move around the price the order deals
    // at, with `decimals` decimals; other pairs change nothing. Any thread.
    void update_price(const std::string& code, double sell, double buy, int decimals);
    // The range texts the statics show (or are about to). Any thread.
    std::string sl_range() const;
    std::string tp_range() const;

protected:
    struct form_layout {
        ui::UINT id;
        const char* caption;
        int width, height;         // dialog units
        const char* number_label;  // beside IDC_NUMBER
        const char* ok_caption;
        bool cancel_order_button;  // 撤销
    };
    CCloseOrderFormDlg(const form_layout& layout, ui::CWnd* pParent, const trade_road& road);

    // True when the close order sells (it closes a bought position).
    virtual bool sells() const = 0;

    void DoDataExchange(ui::CDataExchange* pDX) override;
    // Both edits and spins take `decimals`; the spins show the two values; the ranges are
    // those around `reference`, zero without one; the boxes and their fields follow the flags.
    void init_conditions(int decimals, double sl_value, double tp_value,
                         std::optional<double> reference);
    // The ticked conditions' rates against the ranges around the quote's price of the order's
    // side, stop-loss first: false with the range message of the first one outside. Else the
    // two rates as sent, "%f" (0.000000 for a condition not ticked).
    bool check_rates(const priced_quote& quote, const char* sl_code, const char* tp_code,
                     std::string& message, std::string& sl_text, std::string& tp_text);
    // "B" for a close order that sells, "O" for one that buys.
    std::string direction_code() const;
    // The check boxes, their fields, OK and Cancel follow the busy flag and the two conditions.
    void enable_controls() override;

    void OnBnClickedStopLoss();
    void OnBnClickedTakeProfit();
    ui::LRESULT OnRangesChanged(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

    ui::CNumSpinCtrl sl_spin;
    ui::CNumSpinCtrl tp_spin;
    CNumEdit sl_edit;
    CNumEdit tp_edit;

private:
    void set_ranges(const close_order_ranges& ranges, int decimals);
    void show_ranges();

    mutable std::mutex m_range_lock;  // guards the two range texts
    std::string m_sl_range;
    std::string m_tp_range;
    std::atomic<bool> m_repaint_pending{false};
    ui::CButton m_sl_box;
    ui::CButton m_tp_box;
};
