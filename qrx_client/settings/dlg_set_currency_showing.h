#pragma once

// dlg_set_currency_showing: "货币显示" (template 167), which listed products the price view
// shows and in which order. The products not shown are listed sorted; the shown ones in their
// display order, which the arrows change. "确定" stores a changed choice in the products'
// records (type and display order) and has the price view make its tiles anew; an unchanged
// list stores nothing. The frame saves the product table after the dialog.

#include <string>

#include "platform/ui/controls/list_box.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/prices/price_panel_host.h"

class dlg_set_currency_showing : public ui::CDialog {
public:
    enum { IDD = 167 };
    static constexpr int IDC_UP = 1025;
    static constexpr int IDC_DOWN = 1026;
    static constexpr int IDC_SHOWN = 1074;
    static constexpr int IDC_HIDDEN = 1075;
    static constexpr int IDC_ADD = 1076;
    static constexpr int IDC_REMOVE = 1077;
    static constexpr int item_height = 20;

    // `products`: the listed products and their stores, user-interface thread.
    explicit dlg_set_currency_showing(price_panel_host& products, ui::CWnd* pParent = nullptr);

    // The shown list as it was when the dialog opened: each item's text followed by ",".
    std::string initial_signature;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    DECLARE_MESSAGE_MAP()

private:
    std::string shown_signature() const;
    void update_buttons();

    price_panel_host& m_products;
    ui::CListBox m_shown;
    ui::CListBox m_hidden;
};
