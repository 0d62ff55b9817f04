/*
 * Builds and shows the detail of one delivery from three replies that the creator set before
 * DoModal. The constructor registers the dialog template once; OnInitDialog then sizes both lists
 * to the contract list's width with as many rows as each reply has records. It also turns the
 * reply totals into texts with units, fills the pick-up texts and the rows, and pushes everything
 * to the controls with UpdateData(FALSE). OnBnClickedPrint gathers those texts and the rows the
 * list controls now hold into one printout, prints it and closes through OnOK.
 */
#include "qrx_client/queries/delivery/barter_detail_dlg.h"

#include <mutex>

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/util/amount_text.h"
#include "qrx_client/queries/delivery/delivery_lists.h"
#include "qrx_client/queries/delivery/delivery_printout.h"

namespace {

// Template units; the group boxes are 633 - 14 = 619 wide, and each list inside them is 619 - 14 =
// 605 wide.
constexpr int detail_dialog_width = 633;
constexpr int detail_group_width = detail_dialog_width - 14;
constexpr int detail_list_height = 105;

// std::call_once registers the template a single time, however many threads construct the dialog
// and however often they do it; the constructor calls this before DoModal can look the template up
// by IDD.
void register_barter_detail_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = CBarterDetailDlg;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD list = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::LVS_REPORT;
        ui::dialog_template t{D::IDD,
                              "明细查询结果",
                              ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
                              0,
                              0,
                              0,
                              detail_dialog_width,
                              441,
                              "宋体",
                              9,
                              {
                                  {"Static", -1, "交割编号：", 14, 8, 42, 10, label},
                                  {"Static", D::IDC_NUMBER, "", 56, 8, 150, 10, label},
                                  {"Static", -1, "交易时间：", 220, 8, 42, 10, label},
                                  {"Static", D::IDC_TIME, "", 262, 8, 150, 10, label},
                                  {"Button", -1, "交割合约信息", 7, 24, detail_group_width, 140,
                                   ui::WS_VISIBLE | ui::BS_GROUPBOX},
                                  {"SysListView32", D::IDC_CONTRACT_LIST, "", 14, 36,
                                   detail_group_width - 14, detail_list_height, list},
                                  {"Static", -1, "合约合计重量：", 14, 146, 58, 10, label},
                                  {"Static", D::IDC_CONTRACT_WEIGHT, "", 72, 146, 130, 10, label},
                                  {"Static", -1, "合约加权开仓价格：", 220, 146, 74, 10, label},
                                  {"Static", D::IDC_WEIGHTED_PRICE, "", 294, 146, 130, 10, label},
                                  {"Button", -1, "实物金产品信息", 7, 170, detail_group_width, 140,
                                   ui::WS_VISIBLE | ui::BS_GROUPBOX},
                                  {"SysListView32", D::IDC_PRODUCT_LIST, "", 14, 182,
                                   detail_group_width - 14, detail_list_height, list},
                                  {"Static", -1, "合计重量：", 14, 292, 42, 10, label},
                                  {"Static", D::IDC_PRODUCT_WEIGHT, "", 56, 292, 146, 10, label},
                                  {"Static", -1, "合计金额：", 220, 292, 42, 10, label},
                                  {"Static", D::IDC_TOTAL_AMOUNT, "", 262, 292, 160, 10, label},
                              }};
        // The pick-up group starts at y 316, just below the product group's box, which runs from
        // 170 to 170 + 140 = 310; the buttons at 418 sit inside the 441-unit height.
        for (ui::dialog_item& item : pickup_group_items(316, detail_group_width)) {
            t.items.push_back(std::move(item));
        }
        t.items.push_back({"Button", ui::IDOK, "确定", 230, 418, 60, 16,
                           ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON});
        t.items.push_back(
            {"Button", D::IDC_PRINT, "打印", 340, 418, 60, 16, ui::WS_VISIBLE | ui::WS_TABSTOP});
        ui::register_dialog_template(t);
    });
}

// Counts only the elements of the reply's array that reply_records accepts as records, so the row
// count given to setup matches the rows that rows_of later builds.
int record_count(const Json::Value& reply) {
    return static_cast<int>(reply_records(reply).records.size());
}

// One row a record of the reply's "array": each column's key, some shown by their whole part;
// an element that is no record is left out.
std::vector<printout_row> rows_of(const Json::Value& reply,
                                  const std::vector<std::pair<const char*, bool>>& keys) {
    // Cells are pushed in the order of keys, so each column of a list must match the position of
    // its key in the table passed to rows_of.
    std::vector<printout_row> rows;
    for (const Json::Value* record : reply_records(reply).records) {
        printout_row row;
        for (const auto& [key, whole_part] : keys) {
            const std::string text = reply_text(*record, key);
            row.push_back(whole_part ? decimal_int_part(text) : text);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

IMPLEMENT_DYNAMIC(CBarterDetailDlg, ui::CDialog)

BEGIN_MESSAGE_MAP(CBarterDetailDlg, ui::CDialog)
ON_BN_CLICKED(IDC_PRINT, &CBarterDetailDlg::OnBnClickedPrint)
END_MESSAGE_MAP()

CBarterDetailDlg::CBarterDetailDlg(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) {
    register_barter_detail_dlg_template();
}

void CBarterDetailDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Text(pDX, IDC_NUMBER, m_deliveryNo);
    ui::DDX_Text(pDX, IDC_TIME, m_tradeTime);
    ui::DDX_Text(pDX, IDC_CONTRACT_WEIGHT, m_contractWeight);
    ui::DDX_Text(pDX, IDC_PRODUCT_WEIGHT, m_productWeight);
    ui::DDX_Control(pDX, IDC_CONTRACT_LIST, m_contractList);
    ui::DDX_Control(pDX, IDC_PRODUCT_LIST, m_productList);
    ui::DDX_Text(pDX, IDC_TOTAL_AMOUNT, m_totalAmount);
    ui::DDX_Text(pDX, IDC_WEIGHTED_PRICE, m_weightedPrice);
    ddx_pickup_texts(pDX, m_pickup);
}

// The base call runs first so the controls exist before their window rect is read and their
// columns are set up.
ui::BOOL CBarterDetailDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    ui::CRect list;
    // Both lists take this one width; they share a width in the template, so reading it once
    // serves for both.
    m_contractList.GetWindowRect(&list);
    setup_delivery_list(m_contractList, delivery_list::contracts, list.Width(),
                        record_count(m_contractsReply));
    // Only the contract list is given a hover time.
    m_contractList.SetHoverTime(500);
    setup_delivery_list(m_productList, delivery_list::products, list.Width(),
                        record_count(m_productsReply));

    // The contract totals come from the contracts reply itself, not from its records; the weight
    // keeps only its whole part before the gram unit is added, while the price keeps its text as
    // received.
    m_contractWeight = append_gram_unit(decimal_int_part(reply_text(m_contractsReply, "HYHJZL")));
    m_weightedPrice = append_yuan_unit(reply_text(m_contractsReply, "HYJQKCJ"));
    m_productWeight = append_gram_unit(decimal_int_part(reply_text(m_productsReply, "HJZL")));
    m_totalAmount = append_yuan_unit(reply_text(m_productsReply, "HJJE"));
    // The outlet text is taken only when the detail reply is an object that has that key;
    // otherwise m_pickup.outlet keeps the value it already had.
    if (m_detailReply.isObject() && m_detailReply.isMember("THJG")) {
        m_pickup.outlet = reply_text(m_detailReply, "THJG");
    }

    // The contract cells all keep their text as received; in the product table, two keys are cut
    // to their whole part.
    fill_delivery_list(
        m_contractList,
        rows_of(
            m_contractsReply,
            {{"KCSJ", false}, {"HYH", false}, {"HYZL", false}, {"KCJG", false}, {"PCJG", false}}));
    fill_delivery_list(m_productList, rows_of(m_productsReply, {{"CPMC", false},
                                                                {"CPGG", false},
                                                                {"JCJJ", false},
                                                                {"JGF", false},
                                                                {"JYSL", true},
                                                                {"ZJE", false},
                                                                {"JGZL", true}}));

    // These pick-up fields are read without a presence check, unlike the outlet above.
    m_pickup.person = reply_text(m_detailReply, "THRXM");
    m_pickup.person_phone = reply_text(m_detailReply, "THRLXFS");
    m_pickup.id_type = reply_text(m_detailReply, "THRZJLX");
    m_pickup.id_number = reply_text(m_detailReply, "ZJH");
    m_pickup.address = reply_text(m_detailReply, "THDZ");
    m_pickup.outlet_phone = reply_text(m_detailReply, "THLXDH");
    // The texts are all computed in this method, so they reach the controls only through this
    // final UpdateData(FALSE).
    UpdateData(ui::FALSE);
    return ui::TRUE;
}

// The printout is built from the member texts and from the rows read back out of the two list
// controls, not from the replies.
void CBarterDetailDlg::OnBnClickedPrint() {
    delivery_detail_texts texts;
    texts.number = m_deliveryNo;
    texts.time = m_tradeTime;
    texts.contract_weight = m_contractWeight;
    texts.weighted_price = m_weightedPrice;
    texts.product_weight = m_productWeight;
    texts.total_amount = m_totalAmount;
    texts.pickup = m_pickup;
    print_delivery_printout(detail_printout(texts, delivery_list_rows(m_contractList),
                                            delivery_list_rows(m_productList)));
    // OnOK runs after the print call whatever it did, so the dialog closes once printing has been
    // asked for.
    OnOK();
}
