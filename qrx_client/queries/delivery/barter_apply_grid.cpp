// The product grid of the delivery application: the products the customer will receive, one
// row a product, merged in from the picker, with the quantity edited in place and a "删除"
// link per row. The cell texts are the only record of the products.
#include <algorithm>
#include <cstdlib>

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/delivery_lists.h"

namespace {

// The text of each row's link cell. A click on it reaches OnLinkClick, which asks before deleting
// the row.
const char* const DELETE_LINK = "删除";

// The product map's keys of cells 0 to 8.
const char* const CELL_KEYS[] = {"CPMC", "CPGG", "JCJJ", "JGF", "SHUL",
                                 "SWJFY", "ZJGF", "ZJE",  "JJZL"};

// A key the picker's map lacks gives an empty text. The cell then shows blank, and atoi or strtod
// later read it as 0.
std::string value_of(const product_map& product, const char* key) {
    const auto it = product.find(key);
    return it == product.end() ? std::string() : it->second;
}

}  // namespace

// The base price and the product figures below sit under m_valueLock. The picker's worker writes
// the price, and other threads read the figures.
std::string CBarterApplyDlg::base_price() const {
    std::lock_guard lock(m_valueLock);
    return m_basePrice;
}

void CBarterApplyDlg::set_base_price(const std::string& price) {
    std::lock_guard lock(m_valueLock);
    m_basePrice = price;
}

double CBarterApplyDlg::product_amount() const {
    std::lock_guard lock(m_valueLock);
    return m_productAmount;
}

int CBarterApplyDlg::product_weight() const {
    std::lock_guard lock(m_valueLock);
    return m_productWeight;
}

// The codes are read from the hidden code column in row order, so entry i belongs to row i.
// add_products turns a found index straight into the row it updates.
std::vector<std::string> CBarterApplyDlg::get_product_codes() {
    std::vector<std::string> codes;
    const int rows = m_productGrid.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        codes.push_back(m_productGrid.GetItemText(row, CODE_COLUMN));
    }
    return codes;
}

// A product already in the grid is merged into its row instead of being added again. With 3 held
// and 2 picked, the row becomes 5 and its weight and amounts are recomputed.
void CBarterApplyDlg::add_products(std::vector<product_map> products) {
    int rows = m_productGrid.GetItemCount();
    const std::vector<std::string> codes = get_product_codes();
    for (const product_map& product : products) {
        const std::string code = value_of(product, "CPBH");
        const auto held = std::find(codes.begin(), codes.end(), code);
        if (held != codes.end()) {
            const int row = static_cast<int>(held - codes.begin());
            set_product_quantity(
                std::atoi(m_productGrid.GetItemText(row, QUANTITY_COLUMN).c_str()) +
                    std::atoi(value_of(product, "SHUL").c_str()),
                row);
            continue;
        }
        // New rows are appended at the end. When the grid refuses a row (index below 0), that
        // product is skipped and `rows` stays where it was.
        const int row = m_productGrid.InsertItem(rows, value_of(product, CELL_KEYS[0]));
        if (row < 0) {
            continue;
        }
        for (int column = 1; column < static_cast<int>(std::size(CELL_KEYS)); ++column) {
            m_productGrid.SetItemText(row, column, value_of(product, CELL_KEYS[column]));
        }
        m_productGrid.SetItemText(row, CODE_COLUMN, code);
        m_productGrid.SetItemText(row, LINK_COLUMN, DELETE_LINK);
        // Adding the row at index 7 (the eighth) brings up the scroll bar, so the weight column
        // narrows by 18 pixels. OnLinkClick gives them back once the count falls to 7 again.
        if (row == rows_without_scroll_bar) {
            m_productGrid.SetColumnWidth(WEIGHT_COLUMN,
                                         m_productGrid.GetColumnWidth(WEIGHT_COLUMN) -
                                             scroll_bar_room);
        }
        ++rows;
    }
    update_product_totals();
}

// The weight is the quantity times the grams per piece in cell 1. Gold is the weight times the
// base price in cell 2, and fees are the weight times the fee in cell 3. Gold goes to cell 5, fees
// to cell 6 and their sum to cell 7. Example: quantity 2 of 50 g at 400 and 10 gives weight 100,
// gold 40000, fees 1000 and a total of 41000.
void CBarterApplyDlg::set_product_quantity(int quantity, int row) {
    const int weight = quantity * std::atoi(m_productGrid.GetItemText(row, 1).c_str());
    m_productGrid.SetItemText(row, WEIGHT_COLUMN, std::to_string(weight));
    const double gold = weight * std::strtod(m_productGrid.GetItemText(row, 2).c_str(), nullptr);
    const double fees = weight * std::strtod(m_productGrid.GetItemText(row, 3).c_str(), nullptr);
    m_productGrid.SetItemText(row, 7, format_money(gold + fees));
    m_productGrid.SetItemText(row, 5, format_money(gold));
    m_productGrid.SetItemText(row, 6, format_money(fees));
    m_productGrid.SetItemText(row, QUANTITY_COLUMN, std::to_string(quantity));
}

// Cells 7 and 8 of every row are summed, so a row blanked by a zero quantity adds 0. The sums are
// stored under the lock before the totals line is rebuilt.
void CBarterApplyDlg::update_product_totals() {
    double amount = 0;
    int weight = 0;
    const int rows = m_productGrid.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        amount += std::strtod(m_productGrid.GetItemText(row, 7).c_str(), nullptr);
        weight += std::atoi(m_productGrid.GetItemText(row, WEIGHT_COLUMN).c_str());
    }
    {
        std::lock_guard lock(m_valueLock);
        m_productAmount = amount;
        m_productWeight = weight;
    }
    m_productTotalsText =
        "交割重量：" + std::to_string(weight) + "克" + "  金额：" + format_money(amount) + "元";
    write_texts();
}

void CBarterApplyDlg::open_editor(bool inset) {
    open_cell_editor(*this, m_productGrid, m_quantityEdit, m_editRow, m_editColumn, inset);
}

// Only a click on a row sets the edit cell. The editor opens only over the quantity column, and
// then 1 pixel inside it.
void CBarterApplyDlg::OnClickProducts(ui::NMHDR* pNMHDR, ui::LRESULT* pResult) {
    *pResult = 0;
    const auto* click = reinterpret_cast<const ui::NMITEMACTIVATE*>(pNMHDR);
    if (click->iItem < 0) {
        return;
    }
    m_editRow = click->iItem;
    m_editColumn = click->iSubItem;
    if (click->iSubItem == m_quantityColumn) {
        open_editor(true);
    }
}

// Each keystroke goes straight into the cell. A text that reads 0, such as an empty one, blanks
// the weight, the amounts and the quantity, so the totals leave that row out.
void CBarterApplyDlg::OnChangeQuantity() {
    if (m_editRow >= 0 && m_editColumn >= 0) {
        const std::string text = m_quantityEdit.GetWindowText();
        m_productGrid.SetItemText(m_editRow, m_editColumn, text);
        const int quantity = std::atoi(text.c_str());
        if (quantity != 0) {
            set_product_quantity(quantity, m_editRow);
        } else {
            for (const int column : {WEIGHT_COLUMN, 7, m_editColumn, 5, 6}) {
                m_productGrid.SetItemText(m_editRow, column, "");
            }
        }
    }
    update_product_totals();
}

void CBarterApplyDlg::OnKillFocusQuantity() { m_quantityEdit.ShowWindow(ui::SW_HIDE); }

// Default() lets the dialog's own handling of the click run after the editor is hidden.
void CBarterApplyDlg::OnLButtonDown(ui::UINT, ui::CPoint) {
    if (m_quantityEdit.IsWindowVisible()) {
        m_quantityEdit.ShowWindow(ui::SW_HIDE);
    }
    Default();
}

// wParam carries the row of the clicked link. Answering No keeps the row, and 1 is returned either
// way.
ui::LRESULT CBarterApplyDlg::OnLinkClick(ui::WPARAM wParam, ui::LPARAM) {
    const int row = static_cast<int>(wParam);
    if (show_message({this, get_error_message().GetText("2621", true),
                      ui::MB_YESNO | ui::MB_ICONQUESTION}) == ui::IDNO) {
        return 1;
    }
    m_productGrid.DeleteItem(row);
    if (m_productGrid.GetItemCount() == rows_without_scroll_bar) {
        m_productGrid.SetColumnWidth(WEIGHT_COLUMN,
                                     m_productGrid.GetColumnWidth(WEIGHT_COLUMN) + scroll_bar_room);
    }
    update_product_totals();
    return 1;
}
