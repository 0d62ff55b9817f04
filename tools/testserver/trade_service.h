// The trade server's operations under "/kpaapp": the session born with the verification
// picture, the login with RSA-encrypted passwords, and every account, order, query and
// delivery operation of the client, over one consistent in-memory book.
#pragma once

#include "tools/testserver/faults.h"
#include "tools/testserver/password_key.h"
#include "tools/testserver/quote_book.h"
#include "tools/testserver/signature_check.h"
#include "tools/testserver/trade_state.h"
#include "tools/testserver/wire.h"

#include <json/value.h>

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace qrx::testserver {

// Largest number of lots per order ("DBZDSS" of the session parameters).
inline constexpr int max_lots = 50;

// A refusal of the operation: replied as "jsontype" "0" with the text as "jsoninfo".
struct refusal {
    std::string text;
};

// What a seed of positions may fix; empty fields vary from position to position.
struct seed_choice {
    std::string product;  // a product code
    std::string side;     // "O" bought, "B" sold
};

class trade_service {
public:
    static constexpr const char* context_path = "/kpaapp";
    static constexpr const char* cookie_name = "QRXSID";

    // fixed_code: every picture carries this code (random four digits when empty); ca_pem: the
    // CA whose customer certificates sign logins and transfers.
    trade_service(quote_book& quotes, fault_switches& faults, std::string fixed_code, unsigned seed,
                  const std::string& ca_pem);

    // A request whose path lies under the context path.
    reply handle(const request_head& request);

    // Test hooks.
    std::optional<std::string> code_of_session(const std::string& session_id);
    // The customer number of a logged-in session with this login number (the push
    // subscription's check).
    std::optional<std::string> logged_in_customer(const std::string& login_no);
    void set_notice(const std::string& xtgg, const std::string& qpxx);
    // The password-change text ("MMXG", "" for none), the login notice ("ZQTS", "" for none)
    // and the verification mode ("YZFS") that the logins of customer `number` receive.
    void set_login_demands(const std::string& number, const std::string& must_change,
                           const std::string& login_notice, const std::string& verify_mode);
    const password_key& key() const { return key_; }
    // Adds `count` realistic records of `kind` to customer `number`, the same for the same
    // arguments. Kinds: "flows" (fund movements spread over today and the 60 days before),
    // "deliveries" (deliveries of today: every third with nine contracts and seven products,
    // pickers named with a comma or quotes, addresses with a comma or long enough to make
    // the printed pick-up line wider than 130 bytes), "closed" (closed positions of both
    // accounts over the same days as the movements) and "closed_today" (closed positions,
    // all of today) and "positions" (open positions of `choice`'s product and side, else of
    // every product and both sides in turn; every third has a take-profit / stop-loss order).
    // False for an unknown customer, kind, product or side.
    bool seed(const std::string& number, const std::string& kind, int count,
              const seed_choice& choice = {});
    // Carries out every pending order whose trigger the current prices have reached, dealing
    // at the customer price of the order's own side: an open order becomes a position, a
    // combined one's position also gets its take-profit and stop-loss as its close order, and
    // a close order closes its position. Runs after every step of the prices.
    void trigger_orders();

private:
    enum class access { none, picture_session, password_change, logged_in };

    struct session {
        std::string code;      // verification code of the picture that made the session
        std::string customer;  // customer number once logged in
        bool change_pending = false;
    };

    struct call {
        const query_fields& fields;
        std::string session_id;
        session* s = nullptr;
        customer* c = nullptr;

        const std::string& need(const std::string& name) const;
        const std::string* optional(const std::string& name) const;
        int need_int(const std::string& name, int low, int high) const;
        double need_number(const std::string& name) const;
        // An accepted reply whose "array" is the page of all that "start" and "amount" ask for
        // (amount capped at 100).
        Json::Value paged(const Json::Value& all) const;
    };

    using operation = Json::Value (trade_service::*)(call&);
    struct route {
        operation op;
        access level;
    };

    reply picture(const request_head& request);
    void check_account(call& c) const;
    customer* find_customer(const std::string& number);
    // Closed positions of both accounts spread over today and the `days` - 1 days before.
    void seed_closed(customer& cu, int count, int days);
    // Open positions as seed() says; false for an unknown product or side.
    bool seed_positions(customer& cu, int count, const seed_choice& choice);
    // Pending orders of the three kinds in turn, open, close (each on a position of its own)
    // and combined, whose levels lie beyond the prices' walk.
    void seed_orders(customer& cu, int count);
    std::string next_serial(const char* prefix);
    const product& need_product(const call& c, const std::string& field) const;
    char need_side(const call& c, const std::string& field) const;
    // A pending order of the customer from the fields currency, direct and tradeAmount.
    pending_order new_order(const call& c, order_kind kind);

    // Session, account and transfer operations.
    Json::Value get_pvk(call& c);
    Json::Value login(call& c);
    Json::Value get_session(call& c);
    Json::Value system_notice(call& c);
    Json::Value validate_close(call& c);
    Json::Value log_out(call& c);
    Json::Value account_info(call& c);
    Json::Value branch_info(call& c);
    Json::Value change_password(call& c);
    Json::Value change_comm_password(call& c);
    Json::Value transfer(call& c);
    Json::Value transfer_history(call& c);

    // Orders and their queries.
    Json::Value instant_open(call& c);
    Json::Value instant_close(call& c);
    Json::Value open_order(call& c);
    Json::Value combo_order(call& c);
    Json::Value close_order(call& c);
    Json::Value update_order(call& c);
    Json::Value positions(call& c);
    Json::Value order_list(call& c);
    Json::Value close_history(call& c);
    // Opens lots of p on side at the customer's current price of that side. With check_funds,
    // refuses a position whose margin the free cash does not cover.
    position& open_position(customer& cu, const product& p, char side, int lots, bool check_funds);
    // Closes lots of the customer's position at index at the current price; returns the profit.
    double close_position(customer& cu, std::size_t index, int lots, const std::string& how,
                          double& close_rate);

    // Physical delivery.
    Json::Value delivery_records(call& c);
    Json::Value delivery_contracts(call& c);
    Json::Value delivery_products(call& c);
    Json::Value delivery_detail(call& c);
    Json::Value deliverable_contracts(call& c);
    Json::Value base_info(call& c);
    Json::Value pickup_outlets(call& c);
    Json::Value physical_products(call& c);
    Json::Value apply_delivery(call& c);
    delivery& need_delivery(call& c);

    static const std::map<std::string, route>& routes();

    std::mutex mutex_;
    quote_book& quotes_;
    fault_switches& faults_;
    std::string fixed_code_;
    std::mt19937 rng_;
    password_key key_;
    signature_check signatures_;
    std::map<std::string, customer> customers_;
    std::map<std::string, session> sessions_;
    std::string notice_ = "欢迎使用禾悦宝交易系统";
    std::string forced_close_;
    unsigned long serial_ = 1000;
};

// Helpers shared by the operation files.
std::string now_text();    // "YYYY-MM-DD HH:MM:SS"
std::string today_text();  // "YYYYMMDD"
std::string money(double value);
std::string side_label(char side);              // "买" / "卖"
bool is_date_text(const std::string& s);        // eight digits, "%Y%m%d"
std::string date_of(const std::string& time);   // "YYYY-MM-DD ..." -> "YYYYMMDD"
Json::Value accepted(const std::string& info);  // "jsontype" "1" with the text

}  // namespace qrx::testserver
