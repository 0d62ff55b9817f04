/*
 * Builds and runs the receipt dialog that every receipt kind shares. The first construction of
 * each kind lays out a dialog template from its receipt_spec and registers it under the spec's
 * dialog id, which CDialog is then given. OnInitDialog turns the reply into values through
 * receipt_values. It writes them straight into the value statics or through DoDataExchange, as the
 * spec says. Printing hands the spec's title and print lines to print_receipt and then ends the
 * dialog with IDOK.
 */
#include "qrx_client/orders/order_receipt_dlg.h"

#include <mutex>
#include <set>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/orders/receipt_print.h"

namespace {

constexpr const char* disclaimer =
    "以上信息并不作为澜石银行禾悦宝业务的正式凭证和交易确认单，此记录仅供您参考！";

// The layout in dialog units: the heading, a row per field (label right-aligned against its
// value), the rule, the disclaimer in two lines and the two buttons at the bottom right.
constexpr int receipt_dialog_width = 210;
constexpr int margin = 7;
constexpr int first_row = 27;
constexpr int row_height = 13;
constexpr int label_width = 72;
// Values start 6 units right of the label column, at 7 + 72 + 6 = 85, which leaves 210 - 7 - 85 =
// 118 units for each value.
constexpr int value_left = margin + label_width + 6;
constexpr int button_width = 50;
constexpr int button_height = 14;

ui::dialog_template template_of(const receipt_spec& spec) {
    ui::dialog_template t{spec.dialog_id,
                          spec.caption,
                          ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
                          0,
                          0,
                          0,
                          receipt_dialog_width,
                          0,
                          "宋体",
                          9,
                          {}};
    // 210 - 2 * 7 = 196 units, so the heading, rule and disclaimer span the dialog between the
    // margins.
    const int inner = receipt_dialog_width - 2 * margin;
    t.items.push_back({"Static", COrderReceiptDlg::IDC_HEADING, spec.heading, margin, 8, inner, 12,
                       ui::WS_VISIBLE | ui::SS_CENTER | ui::SS_NOPREFIX});
    // With a shown_order only the screen position changes: each row's control ids still come from
    // the field's table index, so value_id(i) always matches m_values[i].
    std::vector<int> order = spec.shown_order;
    if (order.empty()) {
        for (int i = 0; i < static_cast<int>(spec.fields.size()); ++i) {
            order.push_back(i);
        }
    }
    int y = first_row;
    for (const int field : order) {
        t.items.push_back({"Static", COrderReceiptDlg::label_id(field),
                           std::string(spec.fields[field].label) + "：", margin, y, label_width, 10,
                           ui::WS_VISIBLE | ui::SS_RIGHT | ui::SS_NOPREFIX});
        t.items.push_back({"Static", COrderReceiptDlg::value_id(field), "", value_left, y,
                           receipt_dialog_width - margin - value_left, 10,
                           ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX});
        y += row_height;
    }
    y += 2;
    t.items.push_back({"Static", COrderReceiptDlg::IDC_RULE, "", margin, y, inner, 1,
                       ui::WS_VISIBLE | ui::SS_ETCHEDHORZ});
    y += 6;
    t.items.push_back({"Static", COrderReceiptDlg::IDC_DISCLAIMER, disclaimer, margin, y, inner, 20,
                       ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX});
    y += 26;
    // print_is_default only adds the default-button style; the print button's id still comes from
    // the spec.
    const ui::DWORD print_style =
        ui::WS_VISIBLE | ui::WS_TABSTOP | (spec.print_is_default ? ui::BS_DEFPUSHBUTTON : 0u);
    // 打印 sits 6 units left of 关闭: its left edge is 210 - 7 - 100 - 6 = 97, and 关闭's is 210 - 7 -
    // 50 = 153.
    t.items.push_back({"Button", spec.print_button, "打印",
                       receipt_dialog_width - margin - 2 * button_width - 6, y, button_width, button_height,
                       print_style});
    t.items.push_back({"Button", ui::IDCANCEL, "关闭", receipt_dialog_width - margin - button_width, y,
                       button_width, button_height, ui::WS_VISIBLE | ui::WS_TABSTOP});
    // The height follows the row count. With six fields the loop ends at y = 27 + 6 * 13 = 105,
    // the rule is at 107, the disclaimer at 113 and the buttons at 139, so cy = 139 + 14 + 7 =
    // 160.
    t.cy = y + button_height + margin;
    return t;
}

// Each receipt's template, registered the first time one of its kind is made.
void register_template(const receipt_spec& spec) {
    // Function-local statics guarded by the mutex, so receipts built on workers and on the
    // user-interface thread register each dialog id once. The set is keyed by dialog_id alone, so
    // a second spec with the same id would keep the first template.
    static std::mutex lock;
    static std::set<unsigned> registered;
    const std::lock_guard<std::mutex> hold(lock);
    if (registered.insert(spec.dialog_id).second) {
        ui::register_dialog_template(template_of(spec));
    }
}

}  // namespace

// Only IDC_PRINT (1025) is mapped here; a receipt whose print button is IDOK reaches printing
// through OnOK.
BEGIN_MESSAGE_MAP(COrderReceiptDlg, ui::CDialog)
ON_BN_CLICKED(COrderReceiptDlg::IDC_PRINT, &COrderReceiptDlg::OnBnClickedPrint)
END_MESSAGE_MAP()

COrderReceiptDlg::COrderReceiptDlg(const receipt_spec& spec, ui::CWnd* pParent)
    : ui::CDialog(spec.dialog_id, pParent), m_spec(spec), m_values(spec.fields.size()) {
    // Registered before DoModal, which creates the dialog from the id passed to CDialog.
    register_template(spec);
}

// The base receipt supplies neither value, so customer_no and product_code fields stay empty.
receipt_context COrderReceiptDlg::context() const { return {}; }

receipt_context CInstantCloseRetDlg::context() const {
    // Read in OnInitDialog, so set_product must come before DoModal.
    return {get_session_account_info().customer_no, m_product};
}

void COrderReceiptDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    // These receipts write their values in OnInitDialog, so here the exchange must leave the value
    // statics alone.
    if (m_spec.writes_labels_directly) {
        return;
    }
    for (int i = 0; i < static_cast<int>(m_values.size()); ++i) {
        ui::DDX_Text(pDX, value_id(i), m_values[i]);
    }
}

ui::BOOL COrderReceiptDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    m_headingFont.CreateFont(14, 0, 0, 0, ui::FW_BOLD, ui::FALSE, ui::FALSE, 0, ui::GB2312_CHARSET,
                             ui::OUT_DEFAULT_PRECIS, ui::CLIP_DEFAULT_PRECIS, ui::DEFAULT_QUALITY,
                             ui::FF_SWISS, "宋体");
    GetDlgItem(IDC_HEADING)->SetFont(&m_headingFont);
    // Without a reply m_values keeps the empty strings the constructor sized it with.
    if (m_pReply == nullptr) {
        return ui::TRUE;
    }
    m_values = receipt_values(m_spec, m_pReply, context());
    if (m_spec.writes_labels_directly) {
        for (int i = 0; i < static_cast<int>(m_values.size()); ++i) {
            SetDlgItemText(value_id(i), m_values[i]);
        }
    } else {
        // Pushes m_values into the value statics through DoDataExchange.
        UpdateData(ui::FALSE);
    }
    return ui::TRUE;
}

void COrderReceiptDlg::OnOK() {
    // When the print button's id is IDOK, both that button and Enter land here, so both print
    // before closing.
    if (m_spec.print_button == ui::IDOK) {
        OnBnClickedPrint();
        return;
    }
    ui::CDialog::OnOK();
}

void COrderReceiptDlg::OnBnClickedPrint() {
    // The receipt closes whether or not anything printed; a printer's failures go unreported.
    print_receipt(m_spec.print_title, receipt_print_lines(m_spec, m_values));
    ui::CDialog::OnOK();
}
