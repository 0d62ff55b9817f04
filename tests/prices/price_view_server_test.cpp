// The price view fed from the test server: the push channel's texts go through the quote
// parser into the tiles, as the main frame wires them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/net/push/price_handle.h"
#include "qrx_client/net/push/price_sink.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/prices/pushed_quote_parser.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/prices/price_panel_fixture.h"

namespace {

using namespace std::chrono_literals;

// What the main frame does with the channel's texts and the parser's updates.
class quote_route final : public price_sink, public pushed_quote_listener {
public:
    // Texts that arrive before `parser` is wired in are dropped, not queued.
    void enqueue_pushed_message(std::string text) override {
        if (parser != nullptr) {
            parser->enqueue_pushed_message(std::move(text));
        }
    }
    void on_quote_net_state(int) override {}
    void on_instant_rates(const std::string&, const std::string&, const std::string&) override {}
    void on_bottom_quote(const std::string&, double, double, int) override {}
    // Refreshes the price tiles for the changed codes, and does nothing while no price-quote view
    // is current.
    void on_quotes_updated(const std::vector<std::string>& codes) override {
        if (auto quotes = current_price_quotes()) {
            quotes->update_quotes(codes);
        }
    }
    void on_trading_date_moved_on(int) override {}

    // Left null at construction and set after the parser exists, because the parser takes this
    // route as its listener.
    pushed_quote_parser* parser = nullptr;
};

class PriceViewAgainstServer : public qrx::integration::integration_session {};

TEST_F(PriceViewAgainstServer, QuotesFromTheServerAppearInTheTiles) {
    frame_test::load_plugins_once();
    log_in();
    market_data_factory create = host_market_data_factory();
    product_stores stores;
    auto* store = static_cast<vex::mkst::istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
    ASSERT_NE(store, nullptr);
    store->set_code(0, "XAUCNY");
    store->get_stock()->listed = true;
    store->get_stock()->type = 1;
    stores.insert("XAUCNY", store);

    frame_test::fake_price_host host(stores);
    ui::CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "frame", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, 900, 400),
                               nullptr, 0));
    auto* view = new view_advaced_price(host);
    ASSERT_TRUE(
        view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 825, 368), &frame, 1));
    frame.SendMessageToDescendants(ui::WM_INITIALUPDATE);
    // Before any push the tile shows the placeholder, and the wait below watches for it to change.
    ASSERT_EQ(view->texts_of("XAUCNY").sell, "----");

    cfg_mgr settings;
    std::atomic<bool> logged_in{true};
    quote_route route;
    pushed_quote_parser parser(stores, create, settings, route, logged_in);
    route.parser = &parser;
    // The parser runs before the channel starts, so texts received right after connecting are
    // taken from the queue straight away.
    parser.start();
    PriceHandle channel(route, push_backoff{50ms, 100ms});
    const server_address address = get_server_address();
    channel.set_server(address.quote_host, address.quote_port);
    channel.start();

    const bool quoted =
        ui_test::serve_until([&] { return view->texts_of("XAUCNY").sell != "----"; }, 10000);
    // Both threads are stopped before the assertion, so a timeout that returns early still leaves
    // no channel or parser thread running.
    channel.stop();
    parser.stop();
    ASSERT_TRUE(quoted);
    const price_tile_texts texts = view->texts_of("XAUCNY");
    EXPECT_GT(std::atof(texts.sell.c_str()), 400.0) << texts.sell;
    // The customer's sell must stay below the buy, since the spread widens the pushed pair.
    EXPECT_LT(std::atof(texts.sell.c_str()), std::atof(texts.buy.c_str()));
    // Counts the characters from the dot to the end. For example, "450.00" has size 6 and its dot
    // at 3, giving 3. Text without a dot gives npos, so the check fails.
    EXPECT_EQ(texts.sell.size() - texts.sell.find('.'), 3U) << "two decimals: " << texts.sell;
    frame_test::save_picture(*view->tiles().front(), "price_tile_from_server");
    // Destroys the frame and its child view, then runs the deferred UI work that the destruction
    // queued.
    frame.DestroyWindow();
    ui_test::flush_deferred();
}

}  // namespace
