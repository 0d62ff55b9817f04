#pragma once

// Pushed quote texts run through the client's own quote parser into market-data stores of
// their own: a test reads back the record the parser left and the quote it handed to the
// bottom view, so the records it gives a scripted main window are the ones the client holds.
// Needs the market-data plug-in loaded (frame_test::load_plugins_once). One thread.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/prices/pushed_quote_parser.h"
#include "qrx_client/session/product_stores.h"

namespace frame_test {

class pushed_quotes final : public pushed_quote_listener {
public:
    // The spread the parser moves each product's prices by ("GBPUSD" -> "0.0003").
    explicit pushed_quotes(const std::map<std::string, std::string>& spreads);
    ~pushed_quotes();
    pushed_quotes(const pushed_quotes&) = delete;
    pushed_quotes& operator=(const pushed_quotes&) = delete;

    // Makes the product's record as the main window makes it from the product table at
    // login: no quote yet, prices of 0.
    void add_record(const std::string& code);

    // A quote the parser handed to the bottom view.
    struct bottom_quote {
        std::string code;
        double sell = 0;
        double buy = 0;
        int decimals = 0;
    };
    // Parses one frame of `code` pushed at the texts `sell` and `buy` ("0.0000", "-1.2660" or
    // "" as a bank's feed may send them); the quotes handed to the bottom view (none for the
    // first push of a product without a record, which makes the record).
    std::vector<bottom_quote> push(const std::string& code, const std::string& sell,
                                   const std::string& buy);
    // Parses one frame of one record written whole, its fields and the "|" between them as a
    // bank's feed may send them ("GBPUSD||1.0000||1.2700|1"); the quotes handed on as by push.
    std::vector<bottom_quote> push_record(const std::string& record);
    // The product's record as the parser left it; none before its first push.
    std::optional<record_prices> record(const std::string& code);

    // What the parser hands on: only the bottom view's quotes are kept.
    void on_instant_rates(const std::string&, const std::string&, const std::string&) override {}
    void on_bottom_quote(const std::string& code, double sell, double buy, int decimals) override;
    void on_quotes_updated(const std::vector<std::string>&) override {}
    void on_trading_date_moved_on(int) override {}

private:
    product_stores m_stores;
    cfg_mgr m_settings;
    std::atomic<bool> m_logged_in{true};
    std::unique_ptr<pushed_quote_parser> m_parser;
    std::vector<bottom_quote> m_handed;
};

}  // namespace frame_test
