#pragma once

// The client's process-wide settings store: the proxy settings, the customer's trade settings
// from the local database, the system parameters and per-product values the server sends with
// the session, the codes the customer may trade and the names of the currencies.
//
// Threads: the user-interface thread, the quote parser, the notice poll and the workers read
// it while a session check (at start-up, or on the parser thread when the trading date moves
// on) reloads it. Every value therefore lives in an immutable snapshot: values() hands out
// the current one, and a change builds a new snapshot and publishes it whole. A reader keeps
// one consistent view for as long as it holds the pointer; each change is seen entirely or
// not at all.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The server's values for one product ("sessionPoint").
struct product_point {
    std::string spread;         // price offset of the product's quotes
    std::string contract_size;  // multiplier of floating profit and loss
    std::string listed;         // "1" when the code was in product_codes at load time, else "0"
};

// Every changeable value of the store, with its default.
struct cfg_values {
    // Proxy: kind 0 none, 1 HTTP CONNECT, 2 SOCKS5.
    std::string proxy_host;
    int proxy_type = 0;
    int proxy_port = 0;
    std::string proxy_user;
    std::string proxy_password;

    // System parameters of the session.
    int max_tolerance_points = 0;       // "ZDJYFZ"
    int pending_spread_max = 0;         // "GPDCSX": outer pending-band distance
    int pending_spread_min = 0;         // "GPDCXX": inner pending-band distance
    int gold_pending_spread_max = 0;    // "HJCPGPDCSX": outer distance for "XAUCNY"
    int gold_pending_spread_min = 0;    // "HJCPGPDCXX"
    int silver_pending_spread_max = 0;  // "BYCPGPDCSX": outer distance for "XAGCNY"
    int silver_pending_spread_min = 0;  // "BYCPGPDCXX"
    double margin_call_ratio = 0;       // "BCTSFZ": percentage of risk level 1
    double warning_ratio = 0;           // "BCJJFZ": percentage of risk level 2
    double liquidation_ratio = 0;       // "QZPCFZ": percentage of risk level 3
    int max_lots = 0;                   // "DBZDSS": most lots in one order

    // Trade settings of the customer: default query length, tolerance points and lots ("point"
    // and "amout" serve the products other than "XAUCNY" and "XAGCNY").
    std::string query_days = "7";
    std::string point = "0";
    std::string amout = "1";
    int bl_value = 0;         // "BL"
    int trading_date = 0;     // YYYYMMDD of the pushed quotes; the quote parser's own
    int rmbzhcybl_value = 0;  // "RMBZHCYBL"
    std::string xau_point = "0";
    std::string xau_amout = "1";
    std::string xag_point = "0";
    std::string xag_amout = "1";

    // The codes the customer may trade ("sessioncplb"), sorted by bytes, and the server's
    // values per product code. Entries of the table are never replaced or removed.
    std::vector<std::string> product_codes;
    std::map<std::string, product_point> product_table;
};

class cfg_mgr {
public:
    cfg_mgr();
    cfg_mgr(const cfg_mgr&) = delete;
    cfg_mgr& operator=(const cfg_mgr&) = delete;

    // Currency and metal code -> display name. Fixed at construction.
    const std::map<std::string, std::string> currency_names;
    // The longest date range of a query, in days. Fixed.
    const int max_query_days = 30;

    // The current values, which never change. Hold the pointer for as long as anything read
    // through it (a reference to a text, an iterator) is in use.
    std::shared_ptr<const cfg_values> values() const;

    // Applies `change` to a copy of the current values and publishes the copy. Changes are
    // applied one at a time; `change` may read values() but must not call update().
    void update(const std::function<void(cfg_values&)>& change);

    // Called by the session check before its three loads; nothing needs preparing.
    void prepare_update() {}

    // Replaces the code list by the "|"-separated codes (empty pieces dropped), sorted by
    // bytes. An empty text leaves the list as it is.
    void load_product_codes(const std::string& codes);

    // Sets every system parameter from the JSON object text, when it has at least one member:
    // integers by decimal conversion, the ratios by floating conversion, a missing key as 0.
    // False, with nothing changed, when the text is not an object of texts.
    bool load_system_params(const std::string& object_text);

    // Adds the products of the JSON object text ("code": "spread|contract size") that the
    // table does not hold yet, marking those in the code list as listed. False when the text
    // is not an object of texts (nothing added) or when a value lacks its second piece (that
    // product is left out, the others are added).
    bool load_product_table(const std::string& object_text);

    // The product's spread; 0 without an entry.
    double get_product_spread(const char* code) const;
    // The product's contract size; 1 without an entry.
    int get_contract_size(const char* code) const;
    // True when the product has an entry marked listed.
    bool is_listed_product(const char* code) const;
    // Appends the code list, in its order, to out. True.
    bool get_product_codes(std::vector<std::string>& out) const;

    // "XAUCNY" -> the names of "XAU" and "CNY" joined by "/"; empty when either half (the
    // first three characters, and up to six from the fourth on) has no name.
    std::string pair_display_name(const std::string& pair) const;

private:
    mutable std::mutex snapshot_mutex_;  // guards current_ alone, never held while changing
    std::shared_ptr<const cfg_values> current_;
    std::mutex update_mutex_;  // one change at a time
};

// The process-wide store, built on first use.
cfg_mgr& get_cfg_mgr();
