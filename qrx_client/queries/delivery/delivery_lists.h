#pragma once

// What the delivery detail and the application receipt share: the contract and product lists
// with their columns, widths and compare types, and the records of an application's reply.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"
#include "qrx_client/queries/delivery/delivery_printout.h"

enum class delivery_list { contracts, products };

// Inserts the list's columns over `list_width` pixels: the columns share the width less 20
// equally, the last takes the rest less 4 pixels, and 18 more for the scroll bar when the
// list gets more than 7 `records`. Gives the list grid lines and full-row selection.
void setup_delivery_list(CSortListCtrl& list, delivery_list kind, int list_width, int records);
// The last column's width in pixels, as setup_delivery_list gives it.
int delivery_last_column_width(delivery_list kind, int list_width, int records);
// Appends one row per entry of `rows`, in order.
void fill_delivery_list(CSortListCtrl& list, const std::vector<printout_row>& rows);
// The rows as the list shows them now (sorted or not).
std::vector<printout_row> delivery_list_rows(CSortListCtrl& list);

// The records of an application's "HYLB" or "CPLB": records separated by "#", fields by ",".
// An empty record is skipped; an empty field keeps its place, so the later fields stay in
// their columns.
std::vector<std::vector<std::string>> delivery_records(const std::string& text);
// The five cells of a contract record of "HYLB": open time, contract number, weight, open
// price and conversion price. The server echoes the contract number without escaping its ","
// and may end a record with ",": empty fields beyond the fifth are dropped, and a record
// still longer than five fields holds a number that was split: its number is every
// field between the open time and the last three, joined by ",". A shorter record leaves its
// missing cells empty.
printout_row delivery_contract_row(const std::vector<std::string>& record);
// The seven cells of the product list for a product record of "CPLB", whose fields are the
// product number, name, size (规格, grams a piece), quantity, delivery weight, total amount,
// base price and fee per gram: name, whole grams of the size, `base_price` (the reply's, as every
// row shows the same), fee, quantity, total and whole grams of the weight. The name comes
// unescaped like the contract number: empty fields beyond the eighth are dropped, and the name
// of a record still longer than eight fields is every field between the number and the last
// six, joined by ",". A shorter record leaves its missing cells empty.
printout_row delivery_product_row(const std::vector<std::string>& record,
                                  const std::string& base_price);

// The controls of the group "提货信息" that both dialogs end with, from `top` (dialog units)
// over `width`: the labels and texts 1013 提货人姓名, 1021 提货人联系电话, 1014 证件类型, 1015
// 证件号码, 1016 提货网点, 1018 提货网点联系电话, 1017 提货地址, and the invoice note.
std::vector<ui::dialog_item> pickup_group_items(int top, int width);

// Binds the pick-up texts to those controls.
void ddx_pickup_texts(ui::CDataExchange* pDX, pickup_texts& texts);


// A column of the application's lists: its title, alignment (LVCFMT_...), width and the
// compare type of header-click sorting.
struct delivery_column {
    const char* title;
    int format;
    int width;
    sort_type sort;
};

// Inserts the columns in order, each with its compare type.
template <class List>
void insert_delivery_columns(List& list, std::initializer_list<delivery_column> columns) {
    int at = 0;
    for (const delivery_column& c : columns) {
        list.InsertColumn(at, c.title, c.format, c.width);
        list.SetColumnType(at, c.sort);
        ++at;
    }
}

// The trade gate of the application and the picker: true while the trade connection is up;
// otherwise false with the frame's readiness text, or "系统异常信息" without a frame.
bool delivery_trade_gate(std::string& readiness);

// Lays `editor` (a child of `dialog`) over the label of cell (row, column) of `list`, moved
// into the dialog's client coordinates with its left and right edges 3 pixels further right
// and its bottom 3 pixels lower, and 1 pixel inside that when `inset`; the editor takes the
// cell's text, shows and takes the focus with the caret at the end of its text.
void open_cell_editor(ui::CWnd& dialog, ui::CListCtrl& list, ui::CEdit& editor, int row,
                      int column, bool inset);
