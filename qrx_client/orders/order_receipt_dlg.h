#pragma once

// The order receipts: after an accepted trade the trade dialog's worker shows one of these
// over the hidden trade dialog (the pending-order page's cancel over the main frame) and waits
// until the customer closes it. Each shows the server's confirmation as its table in
// receipt_fields says, a disclaimer, 打印 and 关闭; 打印 prints the receipt and closes it,
// also when the print dialog was cancelled. The values are the reply's texts as received,
// shown as plain text.
//
// The creator sets the reply (it must outlive DoModal) and runs DoModal, from its worker or
// the user-interface thread.

#include <string>
#include <vector>

#include <json/value.h>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/orders/receipt_fields.h"

class COrderReceiptDlg : public ui::CDialog {
public:
    // The controls of every receipt; a field's label and value are numbered by its place in
    // the receipt's table.
    static constexpr int IDC_HEADING = 1030;
    static constexpr int IDC_DISCLAIMER = 1031;
    static constexpr int IDC_RULE = 1032;
    static constexpr int IDC_PRINT = 1025;
    static constexpr int IDC_FIRST_VALUE = 1040;
    static constexpr int IDC_FIRST_LABEL = 1060;
    static int value_id(int field) { return IDC_FIRST_VALUE + field; }
    static int label_id(int field) { return IDC_FIRST_LABEL + field; }

    COrderReceiptDlg(const receipt_spec& spec, ui::CWnd* pParent);

    // The reply to show; null (the default) shows every value empty.
    void set_reply(const Json::Value* reply) { m_pReply = reply; }
    const receipt_spec& spec() const { return m_spec; }

protected:
    ui::BOOL OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    // Enter, or the IDOK print button of some receipts.
    void OnOK() override;
    void OnBnClickedPrint();
    // What the receipt shows besides the reply.
    virtual receipt_context context() const;

    DECLARE_MESSAGE_MAP()

private:
    const receipt_spec& m_spec;
    const Json::Value* m_pReply = nullptr;
    std::vector<std::string> m_values;  // in the table's order
    ui::CFont m_headingFont;
};

class dlg_instant_open_ret : public COrderReceiptDlg {
public:
    explicit dlg_instant_open_ret(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::instant_open, pParent) {}
};

class CInstantCloseRetDlg : public COrderReceiptDlg {
public:
    explicit CInstantCloseRetDlg(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::instant_close, pParent) {}
    // The product code shown as 货币对.
    void set_product(const std::string& code) { m_product = code; }

protected:
    // The session's customer number and the product code.
    receipt_context context() const override;

private:
    std::string m_product;
};

class dlg_open_order_ret : public COrderReceiptDlg {
public:
    explicit dlg_open_order_ret(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::open_order, pParent) {}
};

class dlg_combo_order_ret : public COrderReceiptDlg {
public:
    explicit dlg_combo_order_ret(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::combo_order, pParent) {}
};

class CCloseOrderRetDlg : public COrderReceiptDlg {
public:
    explicit CCloseOrderRetDlg(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::close_order, pParent) {}
};

class CUpdateCloseOrderRetDlg : public COrderReceiptDlg {
public:
    explicit CUpdateCloseOrderRetDlg(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::update_close, pParent) {}
};

class CUpdateOpenOrderRetDlg : public COrderReceiptDlg {
public:
    explicit CUpdateOpenOrderRetDlg(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::update_open, pParent) {}
};

class CComboOrderUpdateRetDlg : public COrderReceiptDlg {
public:
    explicit CComboOrderUpdateRetDlg(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::combo_update, pParent) {}
};

class COrderCancleRetDlg : public COrderReceiptDlg {
public:
    explicit COrderCancleRetDlg(ui::CWnd* pParent)
        : COrderReceiptDlg(receipts::order_cancel, pParent) {}
};
