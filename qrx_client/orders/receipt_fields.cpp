/*
 * Holds the nine constant receipt tables and turns a server reply into each field's screen value
 * and print line. The builder helpers fix the layout: trade_fields gives the six shared leading
 * rows and each spec appends its own rows. receipt_values resolves each field by its source.
 * receipt_print_lines pairs each print label with its value by index, so both calls must use the
 * same spec.
 */
#include "qrx_client/orders/receipt_fields.h"

#include <initializer_list>
#include <utility>

#include "platform/ui/core/win_messages.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"

namespace {

using src = receipt_source;

// The print labels are right-aligned by their leading blanks to one width per receipt,
// counted in GBK bytes; they are kept as written, never recomputed.
receipt_field reply(const char* label, const char* key, const char* print_label) {
    // A reply field prints its label followed by the value.
    return {label, src::reply_key, key, "", print_label};
}
receipt_field whole_line(const char* label, const char* text, const char* line) {
    // The text is shown on screen, but the print uses `line` alone as the whole printed line and
    // ignores the value.
    return {label, src::fixed_text, text, "", line, true};
}
receipt_field rate_rule(const char* label, const char* key, const char* second_key,
                        const char* print_label) {
    return {label, src::rate_rule, key, second_key, print_label};
}

// The six fields every trade and order receipt starts with: its number, the customer, the
// kind of trade, the two sides and the lots (print labels 16 bytes wide).
std::vector<receipt_field> trade_fields(receipt_field number, const char* customer_key,
                                        receipt_field kind,
                                        std::initializer_list<receipt_field> rest) {
    // Indexes 0 to 5 are always these six rows, which shown_order and the control ids rely on; the
    // spec's own fields start at index 6.
    std::vector<receipt_field> fields{
        std::move(number),
        reply("客户号", customer_key, "        客户号："),
        std::move(kind),
        {"客户买入", src::side_buy, "", "", "      客户买入："},
        {"客户卖出", src::side_sell, "", "", "      客户卖出："},
        reply("交易手数（手）", "JYSL", "交易手数（手）："),
    };
    // `rest` is appended in the order given.
    fields.insert(fields.end(), rest);
    return fields;
}

receipt_field order_number() { return reply("挂单流水号", "GPLSH", "    挂单流水号："); }

// The same id as COrderReceiptDlg::IDC_PRINT, so its click reaches OnBnClickedPrint through the
// message map.
constexpr int print_button_id = 1025;

// Takes a pointer reply and returns empty for null, so receipt_values can be called without a
// reply.
std::string reply_text(const Json::Value* reply, const char* key) {
    std::string text;
    if (reply != nullptr) {
        json_member_text(*reply, key, text);
    }
    return text;
}

}  // namespace

namespace receipts {

// The only receipt that writes its values straight into the statics. Its trade kind is plain fixed
// text, so it prints as label plus value rather than as a whole line.
const receipt_spec instant_open{
    150,
    "即时开仓",
    "即时开仓交易成功！",
    "             即时开仓交易成功！",
    print_button_id,
    false,
    true,
    trade_fields(reply("合约号", "HYH", "        合约号："), "KHH",
                 {"交易类型", src::fixed_text, "即时交易", "", "      交易类型："},
                 {reply("成交价格", "KPHL", "      成交价格："),
                  reply("成交时间", "CJSJ", "      成交时间：")}),
    {}};

// Not built on trade_fields. Its nine rows take the customer number and product from the
// receipt_context, not the reply. The print button is IDOK and is the default button.
const receipt_spec instant_close{153,
                                 "即时平仓",
                                 "您的即时平仓已成功！",
                                 "             您的即时平仓已成功！",
                                 ui::IDOK,
                                 true,
                                 false,
                                 {reply("合约号", "HYH", "  合约号："),
                                  {"客户号", src::customer_no, "", "", "  客户号："},
                                  reply("成交时间", "CJSJ", "成交时间："),
                                  {"货币对", src::product_code, "", "", "  货币对："},
                                  reply("指定汇率", "ZDHL", "指定汇率："),
                                  reply("开仓汇率", "KPHL", "开仓汇率："),
                                  reply("平仓汇率", "PPHL", "平仓汇率："),
                                  reply("容忍点差", "RRDC", "容忍点差："),
                                  reply("盈亏", "YHDC", "    盈亏：")},
                                 {}};

// The open rate follows the rate rule, YLHL when above 0 and otherwise ZSHL, which is the same
// choice open_order_log_fields makes for the log.
const receipt_spec open_order{
    177,
    "开仓挂单",
    "您的挂单交易已成功！",
    "             您的挂单交易已成功！",
    print_button_id,
    false,
    false,
    trade_fields(order_number(), "KHH",
                 whole_line("交易类型", "挂单交易", "      交易类型：挂单交易"),
                 {rate_rule("开仓汇率", "YLHL", "ZSHL", "      开仓汇率：")}),
    {}};

// The screen calls the number 挂盘流水号; the print 挂单流水号.
const receipt_spec combo_order{
    179,
    "组合挂单",
    "您的挂单交易已成功！",
    "             您的挂单交易已成功！",
    print_button_id,
    false,
    false,
    trade_fields(reply("挂盘流水号", "GPLSH", "    挂单流水号："), "KHH",
                 whole_line("交易类型", "组合挂单", "      交易类型：组合挂单"),
                 {reply("开仓汇率", "KPHL", "      开仓汇率："),
                  reply("止盈汇率", "YLHL", "      止盈汇率："),
                  reply("止损汇率", "ZSHL", "      止损汇率："),
                  reply("挂盘时间", "GPSJ", "      挂盘时间：")}),
    {}};

// Both closing rates are read as given and both are shown, unlike open_order's single rate-rule
// rate.
const receipt_spec close_order{
    155,
    "平仓挂单",
    "您的挂单交易已成功！",
    "             您的挂单交易已成功！",
    ui::IDOK,
    false,
    false,
    trade_fields(order_number(), "KHH",
                 whole_line("交易类型", "平仓挂单", "      交易类型：平仓挂单"),
                 {reply("平仓止盈汇率", "YLHL", "  平仓止盈汇率："),
                  reply("平仓止损汇率", "ZSHL", "  平仓止损汇率：")}),
    {}};

// The screen shows the stop-loss above the take-profit; the print has the take-profit first.
const receipt_spec update_close{
    156,
    "平仓挂单",
    "平仓挂单修改成功！",
    "             您的平仓挂单修改成功！",
    ui::IDOK,
    false,
    false,
    trade_fields(order_number(), "CZYID", reply("交易类型", "GPFS", "      交易类型："),
                 {reply("平仓止盈汇率", "DYYLHL", "  平仓止盈汇率："),
                  reply("平仓止损汇率", "DYZSHL", "  平仓止损汇率："),
                  reply("挂单时间", "GPSJ", "      挂单时间：")}),
    {0, 1, 2, 3, 4, 5, 7, 6, 8}};

// The customer comes from CZYID rather than KHH, as in the other modification receipts, and the
// single open rate takes DYYLHL or else DYZSHL.
const receipt_spec update_open{
    161,
    "挂单修改",
    "挂单修改成功！",
    "             您的挂单修改成功！",
    ui::IDOK,
    true,
    false,
    trade_fields(order_number(), "CZYID", reply("交易类型", "GPFS", "      交易类型："),
                 {rate_rule("开仓汇率", "DYYLHL", "DYZSHL", "      开仓汇率："),
                  reply("挂单时间", "GPSJ", "      挂单时间：")}),
    {}};

// After the shared rows: the open rate by the rate rule on the first leg, then the second leg's
// DEYLHL and DEZSHL as given, which are the same keys modify_log_fields logs.
const receipt_spec combo_update{
    165,
    "组合挂单修改",
    "您的挂单修改已成功！",
    "             您的挂单修改已成功！",
    print_button_id,
    false,
    false,
    trade_fields(order_number(), "CZYID",
                 whole_line("交易类型", "组合挂单", "      交易类型：组合挂单"),
                 {rate_rule("开仓汇率", "DYYLHL", "DYZSHL", "      开仓汇率："),
                  reply("止盈汇率", "DEYLHL", "      止盈汇率："),
                  reply("止损汇率", "DEZSHL", "      止损汇率："),
                  reply("挂盘时间", "GPSJ", "      挂盘时间：")}),
    {}};

// The only receipt with two fields and no shared trade rows; its number comes from GDLSH, not
// GPLSH.
const receipt_spec order_cancel{
    157,
    "挂单撤销",
    "挂单撤销成功！",
    "             您的挂单撤销成功！",
    ui::IDOK,
    true,
    false,
    {reply("挂单流水号", "GDLSH", "挂单流水号："), reply("成交时间", "CXSJ", "  成交时间：")},
    {}};

}  // namespace receipts

std::vector<std::string> receipt_values(const receipt_spec& spec, const Json::Value* reply,
                                        const receipt_context& context) {
    // Sized to the table first, so there is one value per field even without a reply; the value
    // ids and the print pairing depend on this.
    std::vector<std::string> values(spec.fields.size());
    if (reply == nullptr) {
        return values;
    }
    // Sets both side fields at once. An MMFX of "买" puts DYHB under 客户买入 and DEHB under 客户卖出; any
    // other MMFX, including a missing one, swaps them.
    const bool bought = reply_text(reply, "MMFX") == "买";
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const receipt_field& f = spec.fields[i];
        switch (f.source) {
            case src::reply_key: values[i] = reply_text(reply, f.key); break;
            case src::fixed_text: values[i] = f.key; break;
            case src::side_buy: values[i] = reply_text(reply, bought ? "DYHB" : "DEHB"); break;
            case src::side_sell: values[i] = reply_text(reply, bought ? "DEHB" : "DYHB"); break;
            // For example, a first text that reads as 7.1234 is kept as written, while one that
            // reads as 0 gives the second key's text instead.
            case src::rate_rule: {
                const std::string first = reply_text(reply, f.key);
                values[i] = to_double(first) > 0 ? first : reply_text(reply, f.second_key);
                break;
            }
            // Context fields ignore the reply, so with the base dialog's context these stay empty.
            case src::customer_no: values[i] = context.customer_no; break;
            case src::product_code: values[i] = context.product_code; break;
        }
    }
    return values;
}

std::vector<std::string> receipt_print_lines(const receipt_spec& spec,
                                             const std::vector<std::string>& values) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const receipt_field& f = spec.fields[i];
        // values.at throws when values is shorter than the table. A whole-line field prints its
        // line and ignores its value.
        lines.push_back(f.print_whole_line ? std::string(f.print_label)
                                           : f.print_label + values.at(i));
    }
    return lines;
}
