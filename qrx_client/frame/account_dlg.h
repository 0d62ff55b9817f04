#pragma once

// CAccountDlg: one account panel (template 142) of the account view: the title strip with the
// account's name, the balance and the figures derived from the open positions, and the risk
// lamp, on light grey. The figures are computed by account_panel; the panel's controls show
// the texts it hands over. Those come from the holdings workers as well as from the
// user-interface thread: they are stored under a small lock of their own and put into the
// controls on the user-interface thread, one update per batch, so a worker never waits for
// the window. Enter and Escape are swallowed: nothing closes the panel but its owner.

#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/statics/color_static.h"
#include "qrx_client/controls/statics/static_risk.h"
#include "qrx_client/controls/statics/title_bar.h"
#include "qrx_client/frame/account_panel.h"

class CAccountDlg : public ui::CDialog, public account_panel {
public:
    enum { IDD = 142 };
    static constexpr int IDC_RISK = 1061;
    static constexpr int IDC_DEBT = 1164;
    static constexpr int IDC_BALANCE = 1165;
    static constexpr int IDC_NET_VALUE = 1166;
    static constexpr int IDC_FLOATING_PROFIT = 1167;
    static constexpr int IDC_ROLLOVER = 1168;
    static constexpr int IDC_RATIO = 1169;
    static constexpr int IDC_MARGIN = 1170;
    static constexpr int IDC_CUSTOMER_LEVEL = 1171;
    static constexpr int IDC_POINTS = 1172;
    static constexpr int IDC_AVAILABLE = 1173;
    static constexpr int IDC_LEVERAGE = 1174;
    static constexpr int IDC_TITLE = 1177;
    // The title strip's height, in pixels.
    static constexpr int title_height = 32;

    // The panel of the currency `key` ("CNY", "USD") named after `currency_label`, fed from
    // the session's fund records.
    CAccountDlg(const std::string& key, const std::string& currency_label);
    ~CAccountDlg() override;

    // The title strip's picture (GBK path) and the panel's name as its caption.
    // User-interface thread.
    void set_title(const char* picture_path);

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    ui::CBrush* OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor);
    ui::LRESULT OnShowFigures(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

    void show(const account_panel_texts& texts) override;

private:
    void place_title();
    // Puts the texts last handed over into the controls. User-interface thread.
    void apply_figures();

    CTitleBar m_title;
    static_risk m_risk;
    CColorStatic m_debt;
    ui::CBrush m_background;

    std::mutex m_figures_lock;  // guards m_figures only; never held while calling out
    account_panel_texts m_figures;
    std::unique_ptr<ui::coalesced_post> m_figures_post;
};
