#pragma once

// CBarterApplyRetDlg: "您的实物交割交易已成功！" (dialog 182), the receipt of an accepted
// delivery application, built from the application's reply alone: the contracts handed in,
// the products to be received, the totals and the pick-up data. 打印 prints it as a receipt;
// the receipt then closes, printed or not.
//
// The application's submit worker sets the reply and runs DoModal on its own thread.

#include <string>

#include <json/value.h>

#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"
#include "qrx_client/queries/delivery/delivery_printout.h"

class CBarterApplyRetDlg : public ui::CDialog {
    DECLARE_DYNAMIC(CBarterApplyRetDlg)

public:
    enum { IDD = 182 };
    static constexpr int IDC_CONTRACT_TOTALS = 1010;
    static constexpr int IDC_PRODUCT_LIST = 1011;
    static constexpr int IDC_PICKER_NAME = 1013;
    static constexpr int IDC_ID_TYPE = 1014;
    static constexpr int IDC_ID_NUMBER = 1015;
    static constexpr int IDC_OUTLET = 1016;
    static constexpr int IDC_ADDRESS = 1017;
    static constexpr int IDC_OUTLET_PHONE = 1018;
    static constexpr int IDC_PRINT = 1019;
    static constexpr int IDC_PRODUCT_TOTALS = 1020;
    static constexpr int IDC_PICKER_PHONE = 1021;
    static constexpr int IDC_CONTRACT_LIST = 1117;

    explicit CBarterApplyRetDlg(ui::CWnd* pParent = nullptr);

    // The "/phyDev.do" reply; set by the creator before DoModal.
    Json::Value reply;

    CSortListCtrl& contract_list() { return m_contractList; }
    CSortListCtrl& product_list() { return m_productList; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnPrint();
    DECLARE_MESSAGE_MAP()

private:
    CSortListCtrl m_contractList;
    CSortListCtrl m_productList;
    std::string m_contractTotals;
    std::string m_productTotals;
    pickup_texts m_pickup;
};
