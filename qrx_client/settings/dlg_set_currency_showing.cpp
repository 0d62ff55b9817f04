/*
 * Lets the user pick which products the price view shows and in what order. OnInitDialog fills a
 * sorted hidden list and an ordered shown list from the products' records and keeps a text
 * signature of the shown list. The button handlers change only the two list boxes. OnOK stores
 * nothing unless the signature differs; otherwise it rewrites the records from the shown rows,
 * finding each product by the code at the start of its item text, and has the price view rebuild
 * its tiles.
 */
#include "qrx_client/settings/dlg_set_currency_showing.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/prices/view_advaced_price.h"
#include "qrx_client/session/product_stores.h"

namespace {

// An item starts with the product's code, this long.
constexpr std::size_t code_length = 6;

// The hidden list has LBS_SORT and the shown list does not, so AddString files an item into the
// hidden list alphabetically but appends it to the end of the shown one.
void register_dlg_set_currency_showing_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_LEFT;
        const ui::DWORD list = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::LBS_NOTIFY;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        using D = dlg_set_currency_showing;
        ui::register_dialog_template(
            {D::IDD,
             "货币显示",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             318,
             172,
             "宋体",
             9,
             {
                 {"Static", 0, "未显示的货币对：", 8, 8, 110, 10, label},
                 {"ListBox", D::IDC_HIDDEN, "", 8, 20, 112, 124, list | ui::LBS_SORT},
                 {"Button", D::IDC_ADD, ">>添加", 128, 56, 42, 14, button},
                 {"Button", D::IDC_REMOVE, "删除<<", 128, 84, 42, 14, button},
                 {"Static", 0, "要显示的货币对：", 178, 8, 110, 10, label},
                 {"ListBox", D::IDC_SHOWN, "", 178, 20, 112, 124, list},
                 {"Button", D::IDC_UP, "↑", 296, 56, 16, 14, button},
                 {"Button", D::IDC_DOWN, "↓", 296, 84, 16, 14, button},
                 {"Button", ui::IDOK, "确定", 134, 152, 50, 14, button | ui::BS_DEFPUSHBUTTON},
             }});
    });
}

std::string item_text(vex::mkst::istock_mgr& store) {
    const std::string code = code_of(store);
    // The code comes first, then three spaces and the display name; OnOK reads back the first
    // code_length characters, so this layout and six-character codes go together.
    return code + "   " + get_cfg_mgr().pair_display_name(code);
}

// Takes the selected item out of `list`; the selection moves to the item now at its place,
// else to the new last item. False without a selection.
bool take_selected(ui::CListBox& list, std::string& text) {
    const int at = list.GetCurSel();
    if (at == ui::LB_ERR) {
        return false;
    }
    list.GetText(at, text);
    const int left = list.DeleteString(static_cast<ui::UINT>(at));
    // DeleteString returns the count left. With three items and index 2 selected, 2 remain and the
    // selection moves to index 1; an emptied list gets no selection.
    if (left > 0) {
        list.SetCurSel(at < left ? at : left - 1);
    }
    return true;
}

// Moves the selected item of `list` by `step` places when it stays inside the list.
void move_selected(ui::CListBox& list, int step) {
    const int at = list.GetCurSel();
    const int to = at + step;
    // With no selection (LB_ERR), or a move past either end, nothing happens, so the arrows need
    // no disabling.
    if (at == ui::LB_ERR || to < 0 || to >= list.GetCount()) {
        return;
    }
    std::string text;
    list.GetText(at, text);
    list.DeleteString(static_cast<ui::UINT>(at));
    // Delete, then insert at the target: moving A down in [A, B, C] gives [B, C], then [B, A, C].
    list.InsertString(to, text);
    list.SetCurSel(to);
}

}  // namespace

BEGIN_MESSAGE_MAP(dlg_set_currency_showing, ui::CDialog)
ON_BN_CLICKED(IDC_ADD, &dlg_set_currency_showing::OnAdd)
ON_BN_CLICKED(IDC_REMOVE, &dlg_set_currency_showing::OnRemove)
ON_BN_CLICKED(IDC_UP, &dlg_set_currency_showing::OnUp)
ON_BN_CLICKED(IDC_DOWN, &dlg_set_currency_showing::OnDown)
END_MESSAGE_MAP()

dlg_set_currency_showing::dlg_set_currency_showing(price_panel_host& products, ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent), m_products(products) {
    register_dlg_set_currency_showing_template();
}

void dlg_set_currency_showing::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_SHOWN, m_shown);
    ui::DDX_Control(pDX, IDC_HIDDEN, m_hidden);
}

ui::BOOL dlg_set_currency_showing::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    m_shown.SetItemHeight(0, item_height);
    m_hidden.SetItemHeight(0, item_height);
    // Type 1 puts a product in the shown list and any other type in the hidden one; shown items
    // keep the order stock_list returns.
    for (vex::mkst::istock_mgr* store : m_products.stock_list()) {
        const vex::mkst::istock_t* record = store->get_stock();
        (record->type == 1 ? m_shown : m_hidden).AddString(item_text(*store));
    }
    // The snapshot is taken after filling, so only a change of membership or order by the user
    // leads OnOK to store.
    initial_signature = shown_signature();
    update_buttons();
    CenterWindow();
    return ui::TRUE;
}

// Rows joined with a trailing comma each, so order counts: A, B gives "A,B," and after a swap
// "B,A,".
std::string dlg_set_currency_showing::shown_signature() const {
    std::string signature;
    for (int i = 0; i < m_shown.GetCount(); ++i) {
        std::string text;
        m_shown.GetText(i, text);
        signature += text + ",";
    }
    return signature;
}

void dlg_set_currency_showing::update_buttons() {
    GetDlgItem(IDC_ADD)->EnableWindow(m_hidden.GetCount() > 0);
    GetDlgItem(IDC_REMOVE)->EnableWindow(m_shown.GetCount() > 0);
}

void dlg_set_currency_showing::OnAdd() {
    std::string text;
    // Without a selection nothing moves and catalogue text 2001 is shown.
    if (!take_selected(m_hidden, text)) {
        show_message({this, get_error_message().GetText("2001", true), ui::MB_ICONINFORMATION});
        return;
    }
    // The added product goes to the end of the shown list and becomes its selection.
    m_shown.SetCurSel(m_shown.AddString(text));
    update_buttons();
}

void dlg_set_currency_showing::OnRemove() {
    std::string text;
    if (!take_selected(m_shown, text)) {
        show_message({this, get_error_message().GetText("2002", true), ui::MB_ICONINFORMATION});
        return;
    }
    // A removed product returns to its sorted place among the hidden ones.
    m_hidden.SetCurSel(m_hidden.AddString(text));
    update_buttons();
}

void dlg_set_currency_showing::OnUp() { move_selected(m_shown, -1); }

void dlg_set_currency_showing::OnDown() { move_selected(m_shown, 1); }

void dlg_set_currency_showing::OnOK() {
    if (shown_signature() != initial_signature) {
        for (vex::mkst::istock_mgr* store : m_products.stock_list()) {
            // Every product is reset to type 0 first, so one moved to the hidden list ends hidden
            // without being looked up.
            store->get_stock()->type = 0;
        }
        for (int i = 0; i < m_shown.GetCount(); ++i) {
            std::string text;
            m_shown.GetText(i, text);
            // showorder is the row index from 0. A row whose code find_stock does not match is
            // skipped but still uses its index, leaving a gap.
            if (vex::mkst::istock_mgr* store = m_products.find_stock(text.substr(0, code_length))) {
                store->get_stock()->type = 1;
                store->get_stock()->showorder = i;
            }
        }
        if (g_price_view != nullptr) {
            g_price_view->rebuild_tiles();
        }
    }
    // Only this method writes the records, so leaving the dialog any other way stores nothing.
    EndDialog(ui::IDOK);
}
