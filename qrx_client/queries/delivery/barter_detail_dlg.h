#pragma once

// CBarterDetailDlg: "明细查询结果" (dialog 183), one physical delivery of gold in full: its
// number and trade time, the contracts handed in with their total weight and weighted open
// price, the products received with their total weight and amount, and the pick-up data.
// 打印 prints the same as a receipt; the dialog then closes, printed or not.
//
// The delivery list's detail worker sets the delivery's number and time and the three replies
// it fetched, then runs DoModal on its own thread. The dialog sends nothing; everything it
// shows is fixed when it opens, and the two lists sort by a click on a column title.

#include <string>

#include <json/value.h>

#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"
#include "qrx_client/queries/delivery/delivery_printout.h"

class CBarterDetailDlg : public ui::CDialog {
    DECLARE_DYNAMIC(CBarterDetailDlg)

public:
    enum { IDD = 183 };
    static constexpr int IDC_CONTRACT_WEIGHT = 1010;
    static constexpr int IDC_PRODUCT_LIST = 1011;
    static constexpr int IDC_PICKER_NAME = 1013;
    static constexpr int IDC_ID_TYPE = 1014;
    static constexpr int IDC_ID_NUMBER = 1015;
    static constexpr int IDC_OUTLET = 1016;
    static constexpr int IDC_ADDRESS = 1017;
    static constexpr int IDC_OUTLET_PHONE = 1018;
    static constexpr int IDC_PRINT = 1019;
    static constexpr int IDC_PRODUCT_WEIGHT = 1020;
    static constexpr int IDC_PICKER_PHONE = 1021;
    static constexpr int IDC_NUMBER = 1022;
    static constexpr int IDC_TIME = 1023;
    static constexpr int IDC_WEIGHTED_PRICE = 1024;
    static constexpr int IDC_TOTAL_AMOUNT = 1025;
    static constexpr int IDC_CONTRACT_LIST = 1117;

    explicit CBarterDetailDlg(ui::CWnd* pParent = nullptr);

    // Set by the creator before DoModal.
    Json::Value m_productsReply;   // "/prdInfo.do"
    Json::Value m_contractsReply;  // "/ctrInfo.do"
    Json::Value m_detailReply;     // "/devInfo.do"
    std::string m_deliveryNo;
    std::string m_tradeTime;

    CSortListCtrl& contract_list() { return m_contractList; }
    CSortListCtrl& product_list() { return m_productList; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnBnClickedPrint();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_contractWeight;
    std::string m_productWeight;
    pickup_texts m_pickup;
    CSortListCtrl m_contractList;
    CSortListCtrl m_productList;
    std::string m_totalAmount;
    std::string m_weightedPrice;
};
