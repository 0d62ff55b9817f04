#pragma once

// The price view's tests: products in real market-data stores, stand-ins for the main frame's
// products and for the order dialogs (an instant-open dialog that records what reached it),
// and a price view in a window of its own.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qrx_client/prices/view_advaced_price.h"
#include "qrx_client/session/product_stores.h"

namespace frame_test {

// An instant-open dialog that records the rates it is sent; running it calls `on_run`.
class recording_instant_open final : public instant_open_dialog {
public:
    std::string get_product() override;
    void set_rates(const std::string& sell, const std::string& buy) override;
    int DoModal() override;

    std::vector<std::pair<std::string, std::string>> rates;
    std::function<void()> on_run;
    int* runs = nullptr;  // counts DoModal
    std::string product;
};

// The order dialogs: each instant-open dialog is recorded, with its presets.
class recording_dialogs final : public frame_dialogs {
public:
    std::unique_ptr<instant_open_dialog> make_instant_open(ui::CWnd* parent,
                                                           const order_presets& presets) override;
    void run_combo_order(const order_presets&) override {}
    void run_open_order(const order_presets&) override {}
    void run_account_query() override {}
    void run_sys_cfg_query(ui::CWnd*) override {}
    void run_currency_showing(ui::CWnd*) override {}
    void run_trade_settings(ui::CWnd*) override {}
    void run_transfer(ui::CWnd*) override {}

    std::vector<order_presets> presets;
    int runs = 0;
    // As in a program without the dialog: the presets are recorded and no dialog is made.
    bool missing = false;
    // Called with each dialog made, which lives until the click that runs it ends.
    std::function<void(recording_instant_open&)> prepare_dialog;
};

class fake_price_host final : public price_panel_host {
public:
    explicit fake_price_host(product_stores& stores) : stores_(stores) {}

    std::vector<vex::mkst::istock_mgr*> stock_list() override;
    vex::mkst::istock_mgr* find_stock(const std::string& code) override;

private:
    product_stores& stores_;
};

// One product as the tests list it.
struct test_product {
    const char* code;
    int showorder;
    int type = 1;  // 0: not shown
};

class PriceViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds listed products to the stores.
    void add_products(const std::vector<test_product>& products);
    vex::mkst::istock_t* record(const char* code);
    // Gives the product a quote: hasprice 1 and these prices.
    void quote(const char* code, double sell, double buy, int trend = 1, int decimals = 2);
    // Makes the view at this size in the host window and sends it its initial update.
    void make_view(int width = 825, int height = 368);
    dlg_ad_price* tile(const char* code);

    market_data_factory create = host_market_data_factory();
    product_stores stores;
    fake_price_host host{stores};
    recording_dialogs dialogs;
    ui::CWnd frame;
    view_advaced_price* view = nullptr;
};

}  // namespace frame_test
