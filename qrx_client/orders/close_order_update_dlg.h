#pragma once

// CCloseOrederUpdateDlg: "平仓挂单修改" (dialog 166), new take-profit and stop-loss rates for
// one pending close order. The pending-order page fills the presets from the clicked row and
// runs DoModal. OK checks inside its worker (the gate, then busy, the quote and the two
// rates, the wait indicator only around the send) and modifies the order ("/updateOr.do",
// orderType "1"); after the receipt it asks for the holdings tab. A session end ends the
// dialog with IDOK, as a success does, so that the page reloads.
//
// Threads: as CCloseOrderFormDlg.

#include <string>
#include <vector>

#include "qrx_client/orders/close_order_form.h"

class CCloseOrederUpdateDlg : public CCloseOrderFormDlg {
    DECLARE_DYNAMIC(CCloseOrederUpdateDlg)

public:
    enum { IDD = 166 };

    explicit CCloseOrederUpdateDlg(ui::CWnd* pParent = nullptr);
    ~CCloseOrederUpdateDlg() override;

    // The order's own direction, "买" (it buys back a sold position) or "卖" (it sells a
    // bought one); filled from the row before DoModal.
    std::string direction;
    std::string close_rate;  // not used here

protected:
    bool sells() const override;
    ui::BOOL OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnBnClickedOk();

    void run_trade() override;
    std::vector<std::string> success_fields(const Json::Value& reply) override;
    void show_receipt(const Json::Value& reply) override;
    DECLARE_MESSAGE_MAP()

private:
    // The worker: the checks inside it, then the modification.
    void run_order();
};
