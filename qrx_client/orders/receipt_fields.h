#pragma once

// What each order receipt shows and prints: its dialog, caption, heading and print title, and
// its fields with their labels and where their values come from. The nine receipts differ
// only in these tables; the dialog and the print layout are shared.
//
// Texts are GBK. Stateless apart from the constant tables; any thread may call them.

#include <string>
#include <vector>

#include <json/value.h>

// Where a field's value comes from.
enum class receipt_source {
    reply_key,     // the text of reply key `key`
    fixed_text,    // the text `key` itself
    side_buy,      // 客户买入: "DYHB" when "MMFX" is "买", else "DEHB"
    side_sell,     // 客户卖出: "DEHB" when "MMFX" is "买", else "DYHB"
    rate_rule,     // `key`'s text when it reads as a number above 0, else `second_key`'s
    customer_no,   // the session's customer number
    product_code,  // the product code the receipt's creator gives
};

struct receipt_field {
    const char* label;  // shown before the value
    receipt_source source;
    const char* key = "";         // reply key, or the fixed text
    const char* second_key = "";  // the rate rule's other key
    // Printed before the value; a whole line instead when `print_whole_line` is set.
    const char* print_label = "";
    bool print_whole_line = false;
};

struct receipt_spec {
    unsigned dialog_id;
    const char* caption;
    const char* heading;      // shown at the top
    const char* print_title;  // printed under the first rule
    int print_button;         // 1025 or IDOK
    bool print_is_default;    // the print button is the default button
    // The values are written straight into the value labels instead of through the data
    // exchange.
    bool writes_labels_directly;
    std::vector<receipt_field> fields;  // in print order
    // The fields' indexes top to bottom on screen; empty when it is the print order.
    std::vector<int> shown_order;
};

namespace receipts {
extern const receipt_spec instant_open;   // dlg_instant_open_ret
extern const receipt_spec instant_close;  // CInstantCloseRetDlg
extern const receipt_spec open_order;     // dlg_open_order_ret
extern const receipt_spec combo_order;    // dlg_combo_order_ret
extern const receipt_spec close_order;    // CCloseOrderRetDlg
extern const receipt_spec update_close;   // CUpdateCloseOrderRetDlg
extern const receipt_spec update_open;    // CUpdateOpenOrderRetDlg
extern const receipt_spec combo_update;   // CComboOrderUpdateRetDlg
extern const receipt_spec order_cancel;   // COrderCancleRetDlg
}  // namespace receipts

// What the creator hands a receipt besides the reply.
struct receipt_context {
    std::string customer_no;
    std::string product_code;
};

// The value of each field of `spec`, in its table's order. Without a reply every value is
// empty; a missing key, or a member that is no text, gives an empty value.
std::vector<std::string> receipt_values(const receipt_spec& spec, const Json::Value* reply,
                                        const receipt_context& context);

// The lines printed between the rules: each field's print label and value, or its whole
// line. `values` are receipt_values' for `spec`.
std::vector<std::string> receipt_print_lines(const receipt_spec& spec,
                                             const std::vector<std::string>& values);
