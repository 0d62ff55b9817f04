/*
 * Shows the receipt of an accepted delivery application. The window layout is built in code and
 * registered once, before the first dialog is created. OnInitDialog fills the contract and product
 * lists, the two totals lines and the pick-up texts from the fields of `reply`, and DoDataExchange
 * carries those texts into their controls. 打印 prints the same texts together with the rows as the
 * two lists show them, then closes the receipt as 确定 would.
 */
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"

#include <mutex>

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/util/amount_text.h"
#include "qrx_client/queries/delivery/delivery_lists.h"
#include "qrx_client/queries/delivery/delivery_printout.h"

namespace {

// The width is in dialog units. The groups sit 7 units in from the left, and the lists sit 7 units
// further in.
constexpr int ret_dialog_width = 661;
constexpr int ret_group_width = ret_dialog_width - 14;
constexpr int ret_list_height = 105;

// The constructor calls this for every dialog, and call_once registers the template only the first
// time.
void register_barter_apply_ret_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = CBarterApplyRetDlg;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD list = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::LVS_REPORT;
        ui::dialog_template t{D::IDD,
                              "您的实物交割交易已成功！",
                              ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
                              0,
                              0,
                              0,
                              ret_dialog_width,
                              418,
                              "宋体",
                              9,
                              {
                                  {"Button", -1, "已交割合约信息", 7, 6, ret_group_width, 140,
                                   ui::WS_VISIBLE | ui::BS_GROUPBOX},
                                  {"SysListView32", D::IDC_CONTRACT_LIST, "", 14, 18,
                                   ret_group_width - 14, ret_list_height, list},
                                  {"Static", -1, "合计：", 14, 128, 26, 10, label},
                                  {"Static", D::IDC_CONTRACT_TOTALS, "", 40, 128, 300, 10, label},
                                  {"Button", -1, "实物金产品信息", 7, 152, ret_group_width, 140,
                                   ui::WS_VISIBLE | ui::BS_GROUPBOX},
                                  {"SysListView32", D::IDC_PRODUCT_LIST, "", 14, 164,
                                   ret_group_width - 14, ret_list_height, list},
                                  {"Static", -1, "合计：", 14, 274, 26, 10, label},
                                  {"Static", D::IDC_PRODUCT_TOTALS, "", 40, 274, 300, 10, label},
                              }};
        // The pick-up group starts at 298, just below the product group, which ends at 152 + 140.
        for (ui::dialog_item& item : pickup_group_items(298, ret_group_width)) {
            t.items.push_back(std::move(item));
        }
        t.items.push_back({"Button", ui::IDOK, "确定", 240, 396, 60, 16,
                           ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON});
        t.items.push_back(
            {"Button", D::IDC_PRINT, "打印", 360, 396, 60, 16, ui::WS_VISIBLE | ui::WS_TABSTOP});
        ui::register_dialog_template(t);
    });
}

}  // namespace

IMPLEMENT_DYNAMIC(CBarterApplyRetDlg, ui::CDialog)

BEGIN_MESSAGE_MAP(CBarterApplyRetDlg, ui::CDialog)
ON_BN_CLICKED(IDC_PRINT, &CBarterApplyRetDlg::OnPrint)
END_MESSAGE_MAP()

CBarterApplyRetDlg::CBarterApplyRetDlg(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) {
    register_barter_apply_ret_dlg_template();
}

void CBarterApplyRetDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_CONTRACT_LIST, m_contractList);
    ui::DDX_Control(pDX, IDC_PRODUCT_LIST, m_productList);
    ui::DDX_Text(pDX, IDC_CONTRACT_TOTALS, m_contractTotals);
    ui::DDX_Text(pDX, IDC_PRODUCT_TOTALS, m_productTotals);
    ddx_pickup_texts(pDX, m_pickup);
}

ui::BOOL CBarterApplyRetDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    // The contract and product records come from the reply's "HYLB" and "CPLB" texts. Their counts
    // size the lists below.
    const auto contracts = delivery_records(reply_text(reply, "HYLB"));
    const auto products = delivery_records(reply_text(reply, "CPLB"));

    // The contract list's width serves for both lists, since the template gives them the same
    // width.
    ui::CRect list;
    m_contractList.GetWindowRect(&list);
    setup_delivery_list(m_contractList, delivery_list::contracts, list.Width(),
                        static_cast<int>(contracts.size()));
    setup_delivery_list(m_productList, delivery_list::products, list.Width(),
                        static_cast<int>(products.size()));

    m_pickup.person = reply_text(reply, "THRXM");
    m_pickup.person_phone = reply_text(reply, "LXFS");
    m_pickup.id_type = reply_text(reply, "ZJLX");
    m_pickup.id_number = reply_text(reply, "ZJHM");
    m_contractTotals = "合约重量：" + decimal_int_part(reply_text(reply, "HYHJZL")) + "克";
    m_productTotals = "交割重量：" + decimal_int_part(reply_text(reply, "JGHJZL")) + "克" +
                      "      金额：" + reply_text(reply, "ZJE") + "元";
    m_pickup.address = reply_text(reply, "THDZ");
    m_pickup.outlet_phone = reply_text(reply, "ZXDH");
    // Without a "THJG" field, the outlet keeps the value it held before OnInitDialog.
    if (reply.isObject() && reply.isMember("THJG")) {
        m_pickup.outlet = reply_text(reply, "THJG");
    }

    std::vector<printout_row> contract_rows;
    for (const auto& record : contracts) {
        contract_rows.push_back(delivery_contract_row(record));
    }
    fill_delivery_list(m_contractList, contract_rows);
    // Every product row is computed with the one base price of the reply, "JCJJ".
    const std::string base_price = reply_text(reply, "JCJJ");
    std::vector<printout_row> product_rows;
    for (const auto& record : products) {
        product_rows.push_back(delivery_product_row(record, base_price));
    }
    fill_delivery_list(m_productList, product_rows);
    // UpdateData(FALSE) writes the totals and pick-up texts into their controls.
    UpdateData(ui::FALSE);
    return 1;
}

// The totals and pick-up data are printed from the members, and the rows are taken from the lists
// as they are shown. OnOK then closes the receipt.
void CBarterApplyRetDlg::OnPrint() {
    apply_receipt_texts texts;
    texts.contract_totals = m_contractTotals;
    texts.product_totals = m_productTotals;
    texts.pickup = m_pickup;
    print_delivery_printout(apply_receipt_printout(texts, delivery_list_rows(m_contractList),
                                                   delivery_list_rows(m_productList)));
    OnOK();
}
