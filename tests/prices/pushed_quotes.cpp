/*
 * Runs quote texts through the client's pushed_quote_parser, which is wired to this object's own
 * product stores and settings and to this object as its listener. The constructor writes each
 * code's spread into the product table and then builds the parser. add_record puts a store into
 * m_stores under its code. push builds one record text and hands it to push_record, which frames
 * it, clears m_handed, parses it and returns the quotes that on_bottom_quote collected during that
 * single parse.
 */
#include "tests/prices/pushed_quotes.h"

#include <utility>

#include <gtest/gtest.h>

namespace frame_test {

pushed_quotes::pushed_quotes(const std::map<std::string, std::string>& spreads) {
    m_settings.update([&](cfg_values& values) {
        for (const auto& [code, spread] : spreads) {
            values.product_table[code] = product_point{spread, "100000", "0"};
        }
    });
    m_parser = std::make_unique<pushed_quote_parser>(m_stores, host_market_data_factory(),
                                                     m_settings, *this, m_logged_in);
}

// The parser is reset before the members it was given (the stores, the settings, this listener and
// the login flag) are destroyed.
pushed_quotes::~pushed_quotes() { m_parser.reset(); }

void pushed_quotes::add_record(const std::string& code) {
    auto* store = static_cast<vex::mkst::istock_mgr*>(
        host_market_data_factory()(vex::mkst::MKST_TYPE_STOCK_MGR));
    // ASSERT_NE returns from this void function on failure, so a null store is never inserted.
    ASSERT_NE(store, nullptr);
    // set_code is given the number of stores before this one is inserted: 0 for the first record,
    // 1 for the second.
    store->set_code(m_stores.size(), code.c_str());
    m_stores.insert(code, store);
}

std::vector<pushed_quotes::bottom_quote> pushed_quotes::push(const std::string& code,
                                                             const std::string& sell,
                                                             const std::string& buy) {
    // The day's high and low at the bid, or at the ask while the bid is no price.
    const std::string& extreme = sell.empty() || sell.front() == '-' ? buy : sell;
    // The fields are code, sell, buy, the extreme twice and a trailing 0; push("GBPUSD",
    // "-1.2660", "1.2700") gives "GBPUSD|-1.2660|1.2700|1.2700|1.2700|0".
    return push_record(code + "|" + sell + "|" + buy + "|" + extreme + "|" + extreme + "|0");
}

std::vector<pushed_quotes::bottom_quote> pushed_quotes::push_record(const std::string& record) {
    // Cleared first so the result holds only the quotes handed during this parse; the move below
    // leaves the vector for the next call to clear again.
    m_handed.clear();
    // The record is framed with a fixed date prefix and a closing "^".
    m_parser->parse_pushed_message("20260101" + record + "^");
    return std::move(m_handed);
}

std::optional<record_prices> pushed_quotes::record(const std::string& code) {
    vex::mkst::istock_mgr* store = m_stores.find(code.c_str());
    if (store == nullptr) {
        return std::nullopt;
    }
    // Only codes with a store get a record; push alone creates one on a product's first push.
    return copy_prices(*store);
}

void pushed_quotes::on_bottom_quote(const std::string& code, double sell, double buy,
                                    int decimals) {
    m_handed.push_back({code, sell, buy, decimals});
}

}  // namespace frame_test
