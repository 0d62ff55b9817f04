/*
 * Builds the contract and product lists that the delivery detail and the application receipt show,
 * and fills them. It also turns an application's reply text into rows of cells, and supplies the
 * pick-up group's controls, their data exchange, the in-place cell editor and the trade gate.
 * setup_delivery_list must run before fill_delivery_list, which only appends items;
 * delivery_list_rows then reads back whatever the list shows. Reply text goes through
 * delivery_records, then delivery_contract_row or delivery_product_row, which realign records
 * whose free text carried unescaped commas. The IDs in pickup_group_items are the ones
 * ddx_pickup_texts binds, so the two must change together.
 */
#include "qrx_client/queries/delivery/delivery_lists.h"

#include <array>
#include <span>

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/util/amount_text.h"
#include "qrx_client/session/frame_trade_state.h"

namespace {

// One column of either list: header title, LVCFMT_ alignment and the compare type for header-click
// sorting.
struct column {
    const char* title;
    int format;
    sort_type type;
};

constexpr std::array<column, 5> contract_columns = {{
    {"开仓时间", ui::LVCFMT_CENTER, SORT_TEXT},
    {"合约号", ui::LVCFMT_CENTER, SORT_TEXT},
    {"合约重量（克）", ui::LVCFMT_RIGHT, SORT_INT},
    {"开仓价格", ui::LVCFMT_RIGHT, SORT_REAL},
    {"转换价格", ui::LVCFMT_RIGHT, SORT_REAL},
}};

// The order here is the order of the cells delivery_product_row returns.
constexpr std::array<column, 7> product_columns = {{
    {"名称", ui::LVCFMT_CENTER, SORT_TEXT},
    {"规格", ui::LVCFMT_CENTER, SORT_TEXT},
    {"基础金价（元/克）", ui::LVCFMT_RIGHT, SORT_REAL},
    {"加工费（元/克）", ui::LVCFMT_RIGHT, SORT_REAL},
    {"数量", ui::LVCFMT_RIGHT, SORT_INT},
    {"总金额（元）", ui::LVCFMT_RIGHT, SORT_REAL},
    {"交割重量（克）", ui::LVCFMT_RIGHT, SORT_REAL},
}};

// Beyond this many records the list shows a vertical scroll bar.
constexpr int records_without_scroll_bar = 7;
constexpr int scroll_bar_allowance = 18;

std::span<const column> columns_of(delivery_list kind) {
    if (kind == delivery_list::contracts) {
        return contract_columns;
    }
    return product_columns;
}

// Width of every column but the last: the list width less 20, shared equally and rounded down. For
// example, 600 pixels and five contract columns give (600 - 20) / 5 = 116.
int column_width(delivery_list kind, int list_width) {
    return (list_width - 20) / static_cast<int>(columns_of(kind).size());
}

// Splits at every separator and keeps empty pieces. "a,,b" gives "a", "", "b", a trailing
// separator gives an empty last piece, and an empty text gives one empty piece.
std::vector<std::string> split_at(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        pieces.push_back(
            text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            return pieces;
        }
        from = at + 1;
    }
}

// `record` as `fields` fields, the one at `split` a text that the server echoes without
// escaping its ",". Empty fields beyond the last one go first: a record that ends in "," has
// one field more, which would otherwise pass for a piece of that text and move every later
// figure a column to the left. A record still longer holds the text in pieces: every field from
// `split` up to the last `fields - split - 1`, joined again by ",". A shorter record gets empty
// fields at its end.
std::vector<std::string> rejoined(std::vector<std::string> record, std::size_t split,
                                  std::size_t fields) {
    // The size check stops at the field count, so an empty field within the count keeps its place.
    // Only empty fields beyond the count are dropped: "t,12,5,6,7," loses just its last one.
    while (record.size() > fields && record.back().empty()) {
        record.pop_back();
    }
    // Example with split 1 and 5 fields: "t,12,34,5,6,7,8" has 7 fields, so `after` lies three
    // past the text field. Fields 2 and 3 are appended to field 1 as "12,34,5" and erased, leaving
    // "t", "12,34,5", "6", "7", "8".
    if (record.size() > fields) {
        const auto text = record.begin() + static_cast<std::ptrdiff_t>(split);
        const auto after = text + static_cast<std::ptrdiff_t>(record.size() - fields) + 1;
        for (auto piece = text + 1; piece != after; ++piece) {
            *text += ',' + *piece;
        }
        record.erase(text + 1, after);
    }
    // After the rejoin a longer record is exactly `fields` long, so this only pads a short record
    // with empty fields.
    record.resize(fields);
    return record;
}

}  // namespace

// Example: 600 pixels, contracts: 600 - 4 - 4 * 116 = 132, or 114 once the list gets more than 7
// records and loses the 18-pixel allowance.
int delivery_last_column_width(delivery_list kind, int list_width, int records) {
    const int others = static_cast<int>(columns_of(kind).size()) - 1;
    const int allowance = records > records_without_scroll_bar ? scroll_bar_allowance : 0;
    return list_width - 4 - others * column_width(kind, list_width) - allowance;
}

void setup_delivery_list(CSortListCtrl& list, delivery_list kind, int list_width, int records) {
    list.SetExtendedStyle(list.GetExtendedStyle() | ui::LVS_EX_GRIDLINES |
                          ui::LVS_EX_FULLROWSELECT);
    const std::span<const column> columns = columns_of(kind);
    const int last = static_cast<int>(columns.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const column& c = columns[static_cast<std::size_t>(i)];
        const int width = i == last ? delivery_last_column_width(kind, list_width, records)
                                    : column_width(kind, list_width);
        list.InsertColumn(i, c.title, c.format, width);
        // SORT_TEXT columns get no SetColumnType call; the others get their numeric compare type.
        if (c.type != SORT_TEXT) {
            list.SetColumnType(i, c.type);
        }
    }
}

void fill_delivery_list(CSortListCtrl& list, const std::vector<printout_row>& rows) {
    for (const printout_row& row : rows) {
        // An empty row still gets an item, with empty text; the later cells go into the subitems
        // by their position.
        const int item = list.InsertItem(list.GetItemCount(), row.empty() ? "" : row[0]);
        for (std::size_t i = 1; i < row.size(); ++i) {
            list.SetItemText(item, static_cast<int>(i), row[i]);
        }
    }
}

std::vector<printout_row> delivery_list_rows(CSortListCtrl& list) {
    // Reads as many cells per item as the header has columns, in the list's current item order, so
    // a header-click sort shows in the result.
    const int columns = list.GetHeaderCtrl()->GetItemCount();
    std::vector<printout_row> rows;
    for (int item = 0; item < list.GetItemCount(); ++item) {
        printout_row row;
        for (int i = 0; i < columns; ++i) {
            row.push_back(list.GetItemText(item, i));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::vector<std::string>> delivery_records(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    // Empty records, as from a leading, trailing or doubled "#", are skipped; fields are not
    // trimmed.
    for (const std::string& record : split_at(text, '#')) {
        if (!record.empty()) {
            records.push_back(split_at(record, ','));
        }
    }
    return records;
}

printout_row delivery_contract_row(const std::vector<std::string>& record) {
    // Open time is field 0; the fields from 1 up to the last three form the contract number.
    return rejoined(record, 1, 5);
}

printout_row delivery_product_row(const std::vector<std::string>& record,
                                  const std::string& base_price) {
    // After the rejoin f holds number, name, size, quantity, weight, total, base price and fee.
    // The record's own base price in f[6] is not used; every row shows the passed `base_price`,
    // and the cells come out in product_columns' order.
    const std::vector<std::string> f = rejoined(record, 1, 8);
    return {f[1], decimal_int_part(f[2]), base_price, f[7], f[3], f[5], decimal_int_part(f[4])};
}

std::vector<ui::dialog_item> pickup_group_items(int top, int width) {
    const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
    const ui::DWORD text = ui::WS_VISIBLE | ui::SS_NOPREFIX;
    // Three equal columns starting at x 14 in dialog units; each text takes its third less its
    // label and 4. For example, width 400 gives third 128, columns at 14, 142 and 270, and a name
    // text 128 - 54 = 74 wide.
    const int third = (width - 14) / 3;
    const int x0 = 14;
    const int x1 = x0 + third;
    const int x2 = x1 + third;
    const int row0 = top + 14;
    const int row1 = row0 + 18;
    const int row2 = row1 + 18;
    // The group box's 92 units hold rows at top + 14, + 32 and + 50 and the note at + 68.
    return {
        {"Button", -1, "提货信息", 7, top, width, 92, ui::WS_VISIBLE | ui::BS_GROUPBOX},
        {"Static", -1, "提货人姓名：", x0, row0, 50, 10, label},
        {"Static", 1013, "", x0 + 50, row0, third - 54, 10, text},
        {"Static", -1, "提货人联系电话：", x1, row0, 66, 10, label},
        {"Static", 1021, "", x1 + 66, row0, third - 70, 10, text},
        {"Static", -1, "证件类型：", x2, row0, 42, 10, label},
        {"Static", 1014, "", x2 + 42, row0, third - 46, 10, text},
        {"Static", -1, "证件号码：", x0, row1, 42, 10, label},
        {"Static", 1015, "", x0 + 42, row1, third - 46, 10, text},
        {"Static", -1, "提货网点：", x1, row1, 42, 10, label},
        {"Static", 1016, "", x1 + 42, row1, third - 46, 10, text},
        {"Static", -1, "提货网点联系电话：", x2, row1, 74, 10, label},
        {"Static", 1018, "", x2 + 74, row1, third - 78, 10, text},
        {"Static", -1, "提货地址：", x0, row2, 42, 10, label},
        {"Static", 1017, "", x0 + 42, row2, width - 56, 10, text},
        {"Static", -1, "（如需发票，请致电提货网点）", x0, row2 + 18, 130, 10, label},
    };
}

void ddx_pickup_texts(ui::CDataExchange* pDX, pickup_texts& texts) {
    ui::DDX_Text(pDX, 1013, texts.person);
    ui::DDX_Text(pDX, 1021, texts.person_phone);
    ui::DDX_Text(pDX, 1014, texts.id_type);
    ui::DDX_Text(pDX, 1015, texts.id_number);
    ui::DDX_Text(pDX, 1016, texts.outlet);
    ui::DDX_Text(pDX, 1018, texts.outlet_phone);
    ui::DDX_Text(pDX, 1017, texts.address);
}

void open_cell_editor(ui::CWnd& dialog, ui::CListCtrl& list, ui::CEdit& editor, int row,
                      int column, bool inset) {
    ui::CRect place;
    // The sub-item rectangle is in the list's client coordinates. Adding the list's window origin,
    // taken in the dialog's client coordinates, moves it into the dialog, where the editor lives.
    list.GetSubItemRect(row, column, ui::LVIR_LABEL, place);
    ui::CRect frame;
    list.GetWindowRect(&frame);
    dialog.ScreenToClient(&frame);
    place.OffsetRect(frame.left + 3, frame.top);
    place.bottom += 3;
    if (inset) {
        place = ui::CRect(place.left + 1, place.top + 1, place.right - 1, place.bottom - 1);
    }
    // The text goes in after the owner recorded the cell: the editor's change writes it back.
    const std::string text = list.GetItemText(row, column);
    editor.SetWindowText(text);
    editor.ShowWindow(ui::SW_SHOW);
    editor.MoveWindow(place);
    editor.SetFocus();
    const int end = static_cast<int>(text.size());
    // An empty selection at the text's end leaves the caret there without selecting the text.
    editor.SetSel(end, end);
}

bool delivery_trade_gate(std::string& readiness) {
    const auto frame = get_frame_trade_state();
    // Both frame callbacks are checked before use; without a frame or without is_trade_online the
    // gate stays closed.
    if (frame != nullptr && frame->is_trade_online && frame->is_trade_online()) {
        return true;
    }
    // This default stays only when there is no frame or no check_trade_ready; otherwise that call
    // gets the text and may replace it.
    readiness = "系统异常信息";
    if (frame != nullptr && frame->check_trade_ready) {
        frame->check_trade_ready(readiness);
    }
    return false;
}
