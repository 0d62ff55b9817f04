/*
 * Seeds the in-memory book and computes two money sums per customer: the margin in use in one
 * currency, and the cash that may leave an account. margin_used looks up each position's product
 * with find_product and counts its margin under that product's account currency; transferable_cash
 * subtracts this sum from the account's cash. make_customers builds the two fixture customers from
 * one template. The outlet and physical product tables are built on the first call and then
 * returned by reference. catalogue_of trims or extends the product table to a customer's
 * catalogue_size.
 */
#include "tools/testserver/trade_state.h"

#include "tools/testserver/quote_book.h"

#include <algorithm>
#include <cstdio>

namespace qrx::testserver {

// A position whose code find_product does not know adds nothing, so its margin never lowers any
// currency's transferable cash.
double customer::margin_used(const std::string& currency) const {
    double sum = 0;
    for (const auto& p : positions) {
        const product* info = find_product(p.code);
        if (info && account_currency(*info) == currency)
            sum += p.margin;
    }
    return sum;
}

// Only the cash (钞) balance counts, not the exchange (汇) balance. An unknown currency gives 0, and
// the result is clamped at 0: cash 1000 with margin 1500 gives 0, not -500.
double customer::transferable_cash(const std::string& currency) const {
    const auto it = accounts.find(currency);
    if (it == accounts.end())
        return 0;
    return std::max(0.0, it->second.cash - margin_used(currency));
}

std::vector<customer> make_customers() {
    account cny;
    cny.currency = "CNY";
    cny.cash = 2000000.00;
    cny.exchange_status = "E";
    cny.leverage = 20;
    account usd;
    usd.currency = "USD";
    usd.cash = 300000.00;
    usd.exchange = 50000.00;
    usd.level = "B";
    usd.leverage = 100;

    customer first;
    first.number = "8880001";
    first.login_no = "6600001";
    first.password = "11112222";
    first.comm_password = "135790";
    first.settle_password = "246810";
    first.cert_identity = "CN=8880001,O=qrx test customers";
    first.verify_mode = "2";
    first.name = "张三";
    first.phone = "13800000001";
    first.id_type = "身份证";
    first.id_number = "110101199001010011";
    first.last_login = "2024-01-04 09:30:00";
    first.accounts = {{"CNY", cny}, {"USD", usd}};

    // The second customer starts as a copy of the first, so it gets the same account balances,
    // id_type and last_login unless a field is overridden below.
    customer second = first;
    second.number = "8880002";
    second.login_no = "6600002";
    second.password = "33334444";
    second.comm_password = "975310";
    second.settle_password = "112233";
    second.cert_identity = "CN=8880002,O=qrx test customers";
    second.verify_mode = "3";
    second.must_change = "第一次登录需要修登录密码";
    second.name = "李四";
    second.phone = "13800000002";
    second.id_number = "110101199002020022";
    second.delivery_enabled = false;
    return {first, second};
}

const std::vector<outlet>& outlet_table() {
    static const std::vector<outlet> table{
        {"A001", "澜石银行北京分行营业部", "北京市西城区金融大街1号", "010-66000001"},
        {"A002", "澜石银行上海分行营业部", "上海市浦东新区陆家嘴环路2号", "021-58000002"},
    };
    return table;
}

const std::vector<physical_product>& physical_product_table() {
    static const std::vector<physical_product> table{
        {"P010", "禾悦宝金条10克", 10, 12.00},
        {"P050", "禾悦宝金条50克", 50, 10.00},
        {"P100", "禾悦宝金条100克", 100, 8.00},
        {"P500", "禾悦宝金条500克", 500, 6.00},
    };
    return table;
}

std::vector<physical_product> catalogue_of(const customer& c) {
    const auto& fixed = physical_product_table();
    if (c.catalogue_size < 0)
        return fixed;
    // Reached only when catalogue_size is 0 or more; 0 gives an empty catalogue.
    const std::size_t size = static_cast<std::size_t>(c.catalogue_size);
    // A size below the table's length truncates it: size 2 keeps only P010 and P050.
    std::vector<physical_product> products(fixed.begin(),
                                           fixed.begin() + std::min(size, fixed.size()));
    static const int specs[] = {10, 20, 50, 100};
    // Products past the fixed four take their number, weight and fee from their index: i = 5 gives
    // G0005, specs[5 % 4] = 20 grams and a fee of 9 + 5 % 5 = 9.00.
    for (std::size_t i = products.size(); i < size; ++i) {
        const int spec = specs[i % 4];
        char number[32];
        std::snprintf(number, sizeof number, "G%04zu", i);
        products.push_back({number,
                            "禾悦宝金章" + std::to_string(i) + "号" + std::to_string(spec) + "克",
                            spec, 9.00 + static_cast<double>(i % 5)});
    }
    return products;
}

}  // namespace qrx::testserver
