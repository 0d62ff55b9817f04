/*
 * Lays out the delivery detail and the application receipt as fixed-width text lines and hands
 * them to the receipt printer. Every width counts bytes of GBK text, so fit_column pads or cuts by
 * bytes and uses is_trail_position to keep from leaving half a two-byte character. detail_printout
 * and apply_receipt_printout build title and body from the two tables and the pick-up block, and
 * take the body's font height from the first pick-up line. print_delivery_printout then adds the
 * fixed rule, heading height and disclaimer.
 */
#include "qrx_client/queries/delivery/delivery_printout.h"

#include <algorithm>
#include <cstddef>

#include "qrx_client/orders/receipt_print.h"

namespace {

constexpr std::array<const char*, 5> contract_titles = {"开仓时间", "合约号", "合约重量（克）",
                                                        "开仓价格", "转换价格"};
// Byte widths of the contract columns; with one space after each, a contract line is 93 bytes, the
// width detail_printout pads its heading to.
constexpr std::array<int, 5> contract_widths = {19, 9, 20, 20, 20};
constexpr std::array<const char*, 7> product_titles = {
    "名称", "规格",         "基础金价（元/克）", "加工费（元/克）",
    "数量", "总金额（元）", "交割重量（克）"};

constexpr int rule_length = 64;
// Font heights for the printer layout; the body starts at full_body_height and is lowered for long
// pick-up lines, never below least_body_height.
constexpr int title_height = 120;
constexpr int full_body_height = 70;
constexpr int least_body_height = 5;

// A GBK lead byte starts a two-byte character.
bool is_lead_byte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Whether byte `at` of `text` is the second byte of a two-byte character.
bool is_trail_position(const std::string& text, std::size_t at) {
    // Walks from the start, stepping two bytes over a lead byte that has a byte after it, because
    // a GBK trail byte can itself lie in 0x81–0xFE and the previous byte alone cannot tell.
    // Example: for "中a" and at = 1, i jumps from 0 to 2, past 1, so byte 1 is a trail byte.
    std::size_t i = 0;
    while (i < at) {
        i += is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return i > at;
}

// Lengths are in bytes, not characters, to match fit_column's widths.
int length_of(const std::string& text) { return static_cast<int>(text.size()); }

// Each cell fitted right-aligned to its width and followed by one space.
std::string table_line(const printout_row& cells, const std::vector<int>& widths) {
    std::string line;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // A missing cell prints as blanks of its width and cells beyond the widths are dropped, so
        // every line of a table has the same length.
        line += fit_column(i < cells.size() ? cells[i] : std::string(), widths[i], true);
        line += ' ';
    }
    return line;
}

std::vector<std::string> table_lines(const printout_row& titles, const std::vector<int>& widths,
                                     const std::vector<printout_row>& rows) {
    std::vector<std::string> lines{table_line(titles, widths)};
    for (const printout_row& row : rows) {
        lines.push_back(table_line(row, widths));
    }
    return lines;
}

// The pick-up block that closes both bodies.
void add_pickup_block(const pickup_texts& pickup, std::vector<std::string>& body) {
    const std::array<std::string, 2> lines = pickup_lines(pickup);
    body.push_back("提货信息：");
    body.push_back(lines[0]);
    body.push_back(lines[1]);
    body.push_back("（如需发票，请致电提货网点）");
}

}  // namespace

std::string fit_column(const std::string& text, int width, bool right_aligned) {
    // A negative width counts as 0.
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    if (right_aligned) {
        if (text.size() <= w) {
            return std::string(w - text.size(), ' ') + text;
        }
        // Example: "中文" (4 bytes) into 3 bytes right-aligned: from is 1, a trail byte, so the kept
        // bytes become " 文", still 3 bytes wide.
        const std::size_t from = text.size() - w;
        std::string kept = text.substr(from);
        if (is_trail_position(text, from)) {
            kept[0] = ' ';
        }
        return kept;
    }
    if (text.size() <= w) {
        return text + std::string(w - text.size(), ' ');
    }
    std::string kept = text.substr(0, w);
    // The check is on the first dropped byte: when it is a trail byte, the last kept byte is a
    // lead byte and becomes a space. The w > 0 test keeps kept[w - 1] in range.
    if (w > 0 && is_trail_position(text, w)) {
        kept[w - 1] = ' ';
    }
    return kept;
}

std::array<std::string, 2> pickup_lines(const pickup_texts& pickup) {
    const std::array<std::string, 3> left = {"提货人姓名：" + pickup.person,
                                             "提货人联系电话：" + pickup.person_phone,
                                             "证件类型：" + pickup.id_type};
    const std::array<std::string, 3> right = {"提货网点：" + pickup.outlet,
                                              "提货网点联系电话：" + pickup.outlet_phone,
                                              "提货地址：" + pickup.address};
    std::array<int, 3> widths{};
    for (std::size_t k = 0; k < widths.size(); ++k) {
        // Column k is as wide as the longer of its two labelled texts plus one, so the second
        // line's parts start under the first line's.
        widths[k] = std::max(length_of(left[k]), length_of(right[k])) + 1;
    }
    std::string first;
    for (std::size_t k = 0; k < 3; ++k) {
        first += fit_column(left[k], widths[k], false);
    }
    // The last part of each line is not padded: the ID number and, below, the address run on at
    // their own length.
    first += "证件号码：" + pickup.id_number;
    std::string second;
    for (std::size_t k = 0; k < 2; ++k) {
        second += fit_column(right[k], widths[k], false);
    }
    second += right[2];
    return {first, second};
}

std::vector<std::string> contract_table_lines(const std::vector<printout_row>& rows) {
    return table_lines(printout_row(contract_titles.begin(), contract_titles.end()),
                       std::vector<int>(contract_widths.begin(), contract_widths.end()), rows);
}

std::vector<std::string> product_table_lines(const std::vector<printout_row>& rows) {
    const printout_row titles(product_titles.begin(), product_titles.end());
    std::vector<int> widths;
    for (const std::string& title : titles) {
        // Columns start at their title's byte length plus one and widen to a longer cell's length
        // plus one. For example, "数量" is 4 bytes, so width 5 holds a quantity of up to 5 bytes.
        widths.push_back(length_of(title) + 1);
    }
    for (const printout_row& row : rows) {
        for (std::size_t i = 0; i < widths.size() && i < row.size(); ++i) {
            if (length_of(row[i]) > widths[i]) {
                widths[i] = length_of(row[i]) + 1;
            }
        }
    }
    return table_lines(titles, widths, rows);
}

int printout_body_height(const std::string& first_pickup_line) {
    const int length = length_of(first_pickup_line);
    if (length <= 130) {
        return full_body_height;
    }
    // Example: 131 to 139 bytes give 65 and 150 bytes give 70 - 5 * 3 = 55. From 250 bytes on the
    // result is 5, and std::max holds it there beyond.
    return std::max(least_body_height, full_body_height - 5 * ((length - 130) / 10 + 1));
}

delivery_printout detail_printout(const delivery_detail_texts& texts,
                                  const std::vector<printout_row>& contracts,
                                  const std::vector<printout_row>& products) {
    delivery_printout printout;
    printout.title = std::string(24, ' ') + "明细查询结果";
    std::vector<std::string>& body = printout.body;
    body.push_back("交割编号：" + texts.number + "   交易时间：" + texts.time);
    // Sums to 93, the byte length of each contract table line.
    int contract_table_width = 0;
    for (const int width : contract_widths) {
        contract_table_width += width + 1;
    }
    body.push_back(fit_column("交割合约信息： ", contract_table_width, false));
    for (std::string& line : contract_table_lines(contracts)) {
        body.push_back(std::move(line));
    }
    body.push_back("合约合计重量：" + texts.contract_weight + "  合约加权开仓价格：" +
                   texts.weighted_price);
    body.push_back("实物金产品信息：");
    for (std::string& line : product_table_lines(products)) {
        body.push_back(std::move(line));
    }
    body.push_back("合计重量：" + texts.product_weight + "    合计金额：" + texts.total_amount);
    add_pickup_block(texts.pickup, body);
    // The first pick-up line is taken as the body's widest line, so its length alone sets the font
    // height.
    printout.body_height = printout_body_height(pickup_lines(texts.pickup)[0]);
    return printout;
}

delivery_printout apply_receipt_printout(const apply_receipt_texts& texts,
                                         const std::vector<printout_row>& contracts,
                                         const std::vector<printout_row>& products) {
    delivery_printout printout;
    printout.title = std::string(17, ' ') + "您的实物交割交易已成功！";
    std::vector<std::string>& body = printout.body;
    body.push_back("已交割合约信息： ");
    for (std::string& line : contract_table_lines(contracts)) {
        body.push_back(std::move(line));
    }
    body.push_back("合计：" + texts.contract_totals);
    body.push_back("实物金产品信息：");
    for (std::string& line : product_table_lines(products)) {
        body.push_back(std::move(line));
    }
    body.push_back("合计：" + texts.product_totals);
    add_pickup_block(texts.pickup, body);
    printout.body_height = printout_body_height(pickup_lines(texts.pickup)[0]);
    return printout;
}

bool print_delivery_printout(const delivery_printout& printout) {
    // Rule length and title height are fixed; only the body height comes from the printout. The
    // disclaimer's two lines are indented by 15 and 17 spaces.
    receipt_layout layout;
    layout.rule_length = rule_length;
    layout.heading_height = title_height;
    layout.body_height = printout.body_height;
    layout.disclaimer = {std::string(15, ' ') + "* 以上信息并不作为澜石银行禾悦宝业务的正式凭证和",
                         std::string(17, ' ') + "交易确认单，此记录仅供您参考！"};
    // The result is print_receipt's: false when nothing was printed.
    return print_receipt(printout.title, printout.body, layout);
}
