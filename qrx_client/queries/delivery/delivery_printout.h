#pragma once

// The printed delivery receipts (the detail of a delivery and the receipt of an application),
// as lists of lines. They are fixed-width tables: every width counts bytes of the GBK text,
// in which a Chinese character takes two bytes and is printed exactly twice as wide as a
// letter or digit. The body is printed small enough for its widest line, the first pick-up
// line, to fit the paper.

#include <array>
#include <string>
#include <vector>

using printout_row = std::vector<std::string>;

// `text` padded with spaces to `width` bytes, or cut to it: right-aligned keeps the last
// bytes, left-aligned the first. A cut that would split a Chinese character leaves a space in
// place of its half, so the column keeps its width.
std::string fit_column(const std::string& text, int width, bool right_aligned);

// The pick-up block's texts, as the receipt shows them.
struct pickup_texts {
    std::string person;        // 提货人姓名
    std::string person_phone;  // 提货人联系电话
    std::string id_type;       // 证件类型
    std::string id_number;     // 证件号码
    std::string outlet;        // 提货网点
    std::string outlet_phone;  // 提货网点联系电话
    std::string address;       // 提货地址
};
// The two pick-up lines in three columns, each as wide as its longer part plus one.
std::array<std::string, 2> pickup_lines(const pickup_texts& pickup);

// The header and one line per row of the contract table (five columns of 19, 9, 20, 20 and
// 20 bytes, right-aligned).
std::vector<std::string> contract_table_lines(const std::vector<printout_row>& rows);
// The header and one line per row of the product table (seven right-aligned columns, each as
// wide as its title or its longest cell, plus one).
std::vector<std::string> product_table_lines(const std::vector<printout_row>& rows);

// The body's font height for its first pick-up line: 70, lowered by 5 for every started 10
// bytes beyond 130, and never below 5.
int printout_body_height(const std::string& first_pickup_line);

// A printout: its title line (indented), its body lines and the body's font height.
struct delivery_printout {
    std::string title;
    std::vector<std::string> body;
    int body_height = 70;
};

// What the detail dialog shows, for its printout.
struct delivery_detail_texts {
    std::string number;           // 交割编号
    std::string time;             // 交易时间
    std::string contract_weight;  // 合约合计重量, with its unit
    std::string weighted_price;   // 合约加权开仓价格, with its unit
    std::string product_weight;   // 合计重量, with its unit
    std::string total_amount;     // 合计金额, with its unit
    pickup_texts pickup;
};
delivery_printout detail_printout(const delivery_detail_texts& texts,
                                  const std::vector<printout_row>& contracts,
                                  const std::vector<printout_row>& products);

// What the application receipt shows, for its printout: the two totals lines as shown.
struct apply_receipt_texts {
    std::string contract_totals;  // "合约重量：…克"
    std::string product_totals;   // "交割重量：…克      金额：…元"
    pickup_texts pickup;
};
delivery_printout apply_receipt_printout(const apply_receipt_texts& texts,
                                         const std::vector<printout_row>& contracts,
                                         const std::vector<printout_row>& products);

// Prints `printout` on a printer the user chooses: the rule of 64, the title in 黑体 120
// bold, the body lines in thin 宋体 of the printout's height, the rule and the disclaimer.
// False when nothing was printed.
bool print_delivery_printout(const delivery_printout& printout);
