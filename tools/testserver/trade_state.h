// The server's in-memory book: customers with their passwords and certificate identity, their
// CNY and USD accounts, positions, pending orders, closed history, fund flows and deliveries.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qrx::testserver {

struct account {
    std::string currency;  // "CNY" or "USD"
    double cash = 0;       // 钞
    double exchange = 0;   // 汇
    double interest = 0, debt = 0;
    std::string cash_status = "N", exchange_status = "N", level = "A", points = "0";
    int leverage = 20;
};

struct position {
    std::string contract;  // HYH
    std::string time;      // CJSJ
    std::string code;
    char side = 'O';  // 'O' bought, 'B' sold
    double open_rate = 0;
    int lots = 0;
    double margin = 0;
    double stop_loss = 0, take_profit = 0;
    std::string close_order;  // GDLSH of its take-profit / stop-loss order, empty when none
};

enum class order_kind { open, close, combo };

struct pending_order {
    std::string serial;  // GPLSH
    std::string time;    // GPSJ
    order_kind kind = order_kind::open;
    std::string code;
    char side = 'O';
    int lots = 0;
    double stop_trigger = 0, limit_trigger = 0;  // KPZSHL / KPYLHL of open and combined orders
    double stop_loss = 0, take_profit = 0;       // ZSHL / YLHL
    std::string contract;                        // the position of a close order
};

struct closed_position {
    std::string contract, code, open_time, close_time, how;  // how: CJFS
    char side = 'O';
    double open_rate = 0, close_rate = 0, profit = 0;
    int lots = 0;
};

struct fund_flow {
    std::string currency, flag, kind, time;  // flag "钞"/"汇", kind "转入"/"转出"
    double amount = 0;
};

struct delivered_contract {
    std::string time, contract;
    int weight = 0;
    double open_rate = 0, conversion_rate = 0;
};

struct delivered_product {
    std::string number, name;
    int spec = 0, quantity = 0;
    double fee_per_gram = 0;
};

struct delivery {
    std::string number, time, picker, contact, outlet;
    std::string address;  // the outlet's address when empty
    double base_price = 0;
    std::vector<delivered_contract> contracts;
    std::vector<delivered_product> products;
};

struct customer {
    std::string number;    // accountId at login, KHHM
    std::string login_no;  // DLHM
    std::string password, comm_password, settle_password;
    std::string cert_identity;  // CERTCN
    std::string verify_mode;    // YZFS
    std::string must_change;    // MMXG text while a password change is demanded
    std::string login_notice;   // ZQTS of the login reply; none when empty
    std::string name, phone, id_type, id_number;
    std::string type = "I";
    bool delivery_enabled = true;
    std::string last_login;
    std::map<std::string, account> accounts;
    std::vector<position> positions;
    std::vector<pending_order> orders;
    std::vector<closed_position> history;
    std::vector<fund_flow> flows;
    std::vector<delivery> deliveries;
    int catalogue_size = -1;  // products offered for delivery; -1: the fixed table

    double margin_used(const std::string& currency) const;
    double transferable_cash(const std::string& currency) const;
};

struct outlet {
    std::string number, name, address, phone;
};

struct physical_product {
    std::string number, name;
    int spec;  // grams per piece
    double fee_per_gram;
};

// The fixture's customers: "8880001" (communication password, delivery enabled) and
// "8880002" (certificate, a login-password change demanded at the first login).
std::vector<customer> make_customers();
const std::vector<outlet>& outlet_table();
const std::vector<physical_product>& physical_product_table();
// The products a customer may receive: the fixed table, or, once seeded, that many products
// (the fixed ones first, then made-up bars of the gram weights 10, 20, 50 and 100 in turn).
std::vector<physical_product> catalogue_of(const customer& c);

}  // namespace qrx::testserver
