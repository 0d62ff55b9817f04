#pragma once

// dlg_delegate_set: "交易设置" (template 175), the customer's default tolerance points and
// lots for the US-dollar products, "XAUCNY" and "XAGCNY". "保存设置" checks the six fields,
// stores the trimmed texts in the settings and has the price tiles reload their defaults; a
// failed check keeps the dialog open with the focus on its field. The frame writes the
// settings table after the dialog.

#include <string>

#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/inputs/num_edit.h"

class dlg_delegate_set : public ui::CDialog {
public:
    enum { IDD = 175 };
    static constexpr int IDC_USD_POINTS = 1004;
    static constexpr int IDC_USD_LOTS = 1093;
    static constexpr int IDC_XAU_POINTS = 1152;
    static constexpr int IDC_XAU_LOTS = 1153;
    static constexpr int IDC_XAG_POINTS = 1009;
    static constexpr int IDC_XAG_LOTS = 1010;

    explicit dlg_delegate_set(ui::CWnd* pParent = nullptr);

    // The first failed check of the six trimmed texts (points, then lots, per product):
    // its field and catalogue text, or a field of 0 when all pass. Limits from the settings.
    struct refusal {
        int field = 0;
        std::string message;
        bool focus_first = false;  // the focus moves before the message (the empty checks)
    };
    static refusal check(const std::string& usd_points, const std::string& usd_lots,
                         const std::string& xau_points, const std::string& xau_lots,
                         const std::string& xag_points, const std::string& xag_lots);

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CNumEdit m_usdPoints;
    CNumEdit m_usdLots;
    CNumEdit m_xauPoints;
    CNumEdit m_xauLots;
    CNumEdit m_xagPoints;
    CNumEdit m_xagLots;
};
